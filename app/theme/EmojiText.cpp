/*
 * Measures, cuts and draws single lines in which emoji sequences take the colour emoji font and
 * the rest keeps the caller's. Text without emoji goes straight to QFontMetricsF and QPainter;
 * other text is laid out in a QTextLayout with emojiFormats. drawLineIn chains elideLine,
 * lineWidth and drawLine, which must choose between the two paths by the same test, or the
 * measured width would not match the drawn line.
 */
#include "theme/EmojiText.h"

#include "formats/EmojiSequences.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>

namespace tw {

namespace {

const QString& emojiFamily()
{
    // Looked up once; a font installed later in the run is not noticed.
    static const QString family = [] {
        const QString name = QStringLiteral("Noto Color Emoji");
        return QFontDatabase::hasFamily(name) ? name : QString();
    }();
    return family;
}

// A one-line layout of the text with its emoji formats.
void layOutLine(QTextLayout& layout, const QFont& font)
{
    layout.setFont(font);
    layout.setFormats(emojiFormats(layout.text(), font));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    // Lines can be created only between beginLayout and endLayout, and the font, formats and
    // wrapping must be set before.
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout.endLayout();
}

}

QFont emojiFont(const QFont& base)
{
    QFont font = base;
    font.setFamilies({emojiFamily()});
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return font;
}

QList<QTextLayout::FormatRange> emojiFormats(const QString& text, const QFont& base)
{
    QList<QTextLayout::FormatRange> formats;
    if (emojiFamily().isEmpty())
        return formats;
    const std::vector<TextSpan> spans = emojiSequences(text);
    if (spans.empty())
        return formats;
    QTextCharFormat format;
    // Writes all the font's properties into the format, so the weight, slant and spacing reset in
    // emojiFont override those of the surrounding text.
    format.setFont(emojiFont(base), QTextCharFormat::FontPropertiesAll);
    for (const TextSpan& span : spans)
        formats.append({int(span.start), int(span.length), format});
    return formats;
}

qreal lineWidth(const QString& text, const QFont& font)
{
    if (emojiSequences(text).empty())
        return QFontMetricsF(font).horizontalAdvance(text);
    QTextLayout layout(text);
    layOutLine(layout, font);
    return layout.lineCount() ? layout.lineAt(0).naturalTextWidth() : 0;
}

QString elideLine(const QString& text, const QFont& font, qreal width)
{
    if (emojiSequences(text).empty())
        return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
    QTextLayout layout(text);
    layOutLine(layout, font);
    if (!layout.lineCount() || layout.lineAt(0).naturalTextWidth() <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    const qreal room = width - QFontMetricsF(font).horizontalAdvance(ellipsis);
    // No room beside the ellipsis: it is returned alone, even if it is itself wider than the
    // width.
    if (room <= 0)
        return ellipsis;
    const QTextLine line = layout.lineAt(0);
    int cut = line.xToCursor(room, QTextLine::CursorOnCharacter);
    // Back to a character boundary whose prefix fits.
    cut = layout.isValidCursorPosition(cut) ? cut : layout.previousCursorPosition(cut);
    // With a room of 88 and boundaries at 70 and 95, a cut at 95 steps back to 70. At 0 only the
    // ellipsis remains.
    while (cut > 0 && line.cursorToX(cut) > room)
        cut = layout.previousCursorPosition(cut);
    QString shown = text.left(cut);
    // Spaces before the cut go, so "Hello " becomes "Hello…".
    while (shown.endsWith(QLatin1Char(' ')))
        shown.chop(1);
    return shown + ellipsis;
}

void drawLine(QPainter& painter, const QPointF& baseline, const QString& text, const QFont& font)
{
    if (emojiSequences(text).empty()) {
        painter.setFont(font);
        painter.drawText(baseline, text);
        return;
    }
    PreparedLine(text, font).draw(painter, baseline);
}

void drawLineIn(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text, const QFont& font)
{
    // Cut first, so that the alignment below measures the text really drawn.
    const QString shown = elideLine(text, font, box.width());
    const QFontMetricsF metrics(font);
    qreal x = box.left();
    if (alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
        const qreal room = box.width() - lineWidth(shown, font);
        // A box of 100 and a text of 60 leave 40: right alignment shifts by 40, centring by 20.
        x += alignment & Qt::AlignRight ? room : room / 2;
    }
    // Centres the font's height, then goes down to the baseline: height 40, font height 20 and
    // ascent 15 put it 25 below the top.
    const qreal baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
    drawLine(painter, QPointF(x, baseline), shown, font);
}

PreparedLine::PreparedLine(const QString& text, const QFont& font)
    : _layout(std::make_shared<QTextLayout>(text))
{
    // Kept shaped, so that drawing it again does not shape it again.
    _layout->setCacheEnabled(true);
    layOutLine(*_layout, font);
}

void PreparedLine::draw(QPainter& painter, const QPointF& baseline) const
{
    // A default-constructed line has no layout and draws nothing.
    if (!_layout || !_layout->lineCount())
        return;
    // The emoji font is taller: the line keeps the baseline of the text's own font.
    _layout->draw(&painter, QPointF(baseline.x(), baseline.y() - _layout->lineAt(0).ascent()));
}

}
