/*
 * Draws one picture fitted into the widget, with a single transform from fitted to widget
 * coordinates carrying both zoom and pan. Positions are reckoned from the full picture's pixel
 * size, not the decoded image's, so a small decode and a sharper patch over it line up. Zooming
 * and panning emit zoomChanged; an owner can then ask needsDetail and visibleSource what to decode
 * and hand the result to setDetail.
 */
#include "screens/photos/ZoomCanvas.h"

#include "theme/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace tw::photos {

namespace {

// Relative to the fitted size, not to the picture's own pixels.
constexpr qreal kMaxZoom = 8;

}

ZoomCanvas::ZoomCanvas(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("viewerCanvas"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ZoomCanvas::clear()
{
    _image = {};
    _full = {};
    clearDetail();
    _standIn = {};
    _message.clear();
    _icon.clear();
    resetZoom();
}

// The zoom stays as it is, so a better decode can replace a smaller one without moving the view;
// the old detail goes, since it belongs to the old image.
void ZoomCanvas::setImage(QImage image, QSize full)
{
    // Must come before the move below, which empties the image.
    _full = full.isEmpty() ? image.deviceIndependentSize().toSize() : full;
    _image = std::move(image);
    _message.clear();
    clearDetail();
    update();
}

void ZoomCanvas::setDetail(QImage image, QRect source)
{
    _detail = std::move(image);
    _detailSource = source;
    update();
}

void ZoomCanvas::clearDetail()
{
    _detail = {};
    _detailSource = {};
    update();
}

QRectF ZoomCanvas::pictureRect() const
{
    return containedRect(QRectF(rect()), QSizeF(_full));
}

// Maps the widget back through the zoom, then scales to picture pixels. With a 4000 by 3000
// picture fitted at 800 by 600 and zoomed 2 times about its top left corner, 400 by 300 is seen
// and k is 5, giving 2000 by 1500.
QRect ZoomCanvas::visibleSource() const
{
    const QRectF picture = pictureRect();
    if (picture.isEmpty())
        return {};
    const QRectF seen = _zoom.inverted().mapRect(QRectF(rect())).intersected(picture);
    const qreal k = _full.width() / picture.width();
    const QRectF source((seen.left() - picture.left()) * k, (seen.top() - picture.top()) * k, seen.width() * k,
                        seen.height() * k);
    // Aligning rounds outward so no edge pixel is lost; the intersection then keeps the result
    // inside the picture.
    return source.toAlignedRect().intersected(QRect(QPoint(0, 0), _full));
}

// The zoom holds only scaling and shifts, so m11 is its scale. A 4000 pixel width fitted at 800
// and zoomed 2 times gives 0.4 at a device ratio of 1.
qreal ZoomCanvas::shownScale() const
{
    const QRectF picture = pictureRect();
    if (picture.isEmpty())
        return 0;
    return _zoom.m11() * picture.width() / _full.width() * devicePixelRatioF();
}

bool ZoomCanvas::needsDetail() const
{
    if (_image.isNull() || _full.isEmpty())
        return false;
    const qreal has = qreal(_image.width()) / _full.width();
    // A 1000 pixel decode of a 4000 pixel width has 0.25, so detail is wanted above 0.2625. The 5%
    // margin keeps tiny differences from asking for a decode.
    return has < 1 && shownScale() > has * 1.05;
}

void ZoomCanvas::setStandIn(QImage image)
{
    _standIn = std::move(image);
    update();
}

void ZoomCanvas::setMessage(const QString& text, const QString& icon)
{
    // The image has to go, as paintEvent returns before the message while there is one.
    _image = {};
    _message = text;
    _icon = icon;
    update();
}

void ZoomCanvas::resetZoom()
{
    if (_zoom.isIdentity())
        return;
    _zoom = QTransform();
    clearDetail();
    update();
    emit zoomChanged();
}

void ZoomCanvas::zoomBy(qreal factor, QPointF around)
{
    const qreal now = _zoom.m11();
    const qreal next = std::clamp(now * factor, 1.0, kMaxZoom);
    if (qFuzzyCompare(next, now))
        return;
    // Uses the step really taken after clamping: at zoom 6 a factor of 2 stops at 8, so f is 1.33.
    const qreal f = next / now;
    // Keeps the point under the pointer where it is.
    _zoom = _zoom * QTransform::fromTranslate(-around.x(), -around.y()) * QTransform::fromScale(f, f)
        * QTransform::fromTranslate(around.x(), around.y());
    // Back at the fit the shift is dropped too, so the picture is centred again and dragging has
    // no effect.
    if (qFuzzyCompare(next, 1.0))
        _zoom = QTransform();
    update();
    emit zoomChanged();
}

void ZoomCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    if (!_image.isNull()) {
        p.setTransform(_zoom);
        const QRectF picture = pictureRect();
        p.drawImage(picture, _image);
        if (!_detail.isNull()) {
            const qreal k = picture.width() / _full.width();
            p.drawImage(QRectF(picture.left() + _detailSource.left() * k, picture.top() + _detailSource.top() * k,
                               _detailSource.width() * k, _detailSource.height() * k),
                        _detail);
        }
        return;
    }
    if (!_standIn.isNull())
        drawFitted(p, QRectF(rect()), _standIn, Fit::Contain);
    if (_message.isEmpty())
        return;
    const QRectF area = QRectF(rect()).adjusted(24, 24, -24, -24);
    p.setFont(appFont(14));
    const QRectF text = p.boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, _message);
    qreal top = area.center().y() - text.height() / 2;
    if (!_icon.isEmpty()) {
        const qreal block = 48 + 12 + text.height();
        top = area.center().y() - block / 2;
        // The glyph takes 48 and the gap 12, which is why the text starts 60 lower.
        paintGlyphAt(p, QRectF(area.center().x() - 24, top, 48, 48), _icon, 48, QColor(255, 255, 255, 138));
        top += 60;
    }
    p.setFont(appFont(14));
    p.setPen(QColor(255, 255, 255, 179));
    p.drawText(QRectF(area.left(), top, area.width(), text.height()), Qt::AlignCenter | Qt::TextWordWrap, _message);
}

void ZoomCanvas::wheelEvent(QWheelEvent* event)
{
    if (_image.isNull())
        return;
    // A wheel notch is 120 units; half a notch scales by the square root of 1.2, so fine wheels
    // zoom smoothly.
    const qreal steps = event->angleDelta().y() / 120.0;
    zoomBy(std::pow(1.2, steps), event->position());
    event->accept();
}

void ZoomCanvas::mousePressEvent(QMouseEvent* event)
{
    _drag = event->position();
}

void ZoomCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || _zoom.isIdentity())
        return;
    const QPointF d = event->position() - _drag;
    _drag = event->position();
    // Appended after the zoom, so the picture follows the pointer pixel for pixel at any scale.
    _zoom = _zoom * QTransform::fromTranslate(d.x(), d.y());
    update();
    emit zoomChanged();
}

void ZoomCanvas::mouseDoubleClickEvent(QMouseEvent*)
{
    resetZoom();
}

}
