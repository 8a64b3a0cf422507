/*
 * Captures text at the lowest level of Qt painting. A QPainter opened on the device gets the
 * private Engine from paintEngine(), and that engine stores each text item while its other drawing
 * calls do nothing. The query methods read the engine's list directly. The list is not cleared
 * when painting begins, so items add up over successive painters on the same device.
 */
#include "support/TextRecorder.h"

namespace tw::test {

class TextRecorder::Engine : public QPaintEngine {
public:
    // Claims every feature, so that QPainter does not replace one with other drawing calls.
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override { items.push_back({item.text(), p}); }
    Type type() const override { return QPaintEngine::User; }
    QList<Item> items;
};

TextRecorder::TextRecorder(QSize size)
    : _size(size)
    , _engine(std::make_unique<Engine>())
{
}

// Defined here because destroying the unique_ptr needs the complete Engine type, which the header
// only declares.
TextRecorder::~TextRecorder() = default;

const QList<TextRecorder::Item>& TextRecorder::items() const
{
    return _engine->items;
}

QStringList TextRecorder::texts() const
{
    QStringList out;
    for (const Item& i : _engine->items)
        out << i.text;
    return out;
}

// Finds a split by looking for the first or last code point of `part` in items that lack the
// whole. For "abc", an item "xabc" counts as whole, but a further item "a" makes the answer false.
// The two end characters must therefore not occur elsewhere in the drawn text. An empty `part`
// gives false.
bool TextRecorder::drawnWhole(const QString& part) const
{
    const QList<uint> points = part.toUcs4();
    if (points.isEmpty())
        return false;
    // Whole code points are compared, not QChars, since an emoji takes two QChars.
    const QString first = QString::fromUcs4(reinterpret_cast<const char32_t*>(&points.first()), 1);
    const QString last = QString::fromUcs4(reinterpret_cast<const char32_t*>(&points.last()), 1);
    bool whole = false;
    for (const Item& i : _engine->items) {
        if (i.text.contains(part))
            whole = true;
        else if (i.text.contains(first) || i.text.contains(last))
            return false;
    }
    return whole;
}

QPaintEngine* TextRecorder::paintEngine() const
{
    return _engine.get();
}

int TextRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return _size.width();
    case PdmHeight: return _size.height();
    // 25.4 mm to the inch at 96 dots per inch, in integers: 960 pixels give 254 mm.
    case PdmWidthMM: return _size.width() * 254 / 960;
    case PdmHeightMM: return _size.height() * 254 / 960;
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    default: return 0;
    }
}

}
