/*
 * Renders a widget into an image and encodes images as PNG. renderAtPixelRatio() gets its canvas
 * from blankImage(), and failures travel on as null images or empty bytes, so callers check the
 * result.
 */
#include "widgets/WidgetCapture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QWidget>

#include <cmath>

namespace tw {

namespace {

// Limit for either side, in device pixels after scaling.
constexpr qreal kMaxSide = 32768;

}

QImage blankImage(QSize size, qreal ratio)
{
    // Written as a negation so that a NaN ratio is refused as well.
    if (size.isEmpty() || !(ratio > 0))
        return {};
    // Rounded up to keep a partial last pixel: 101 at 1.25 gives 127. Staying in floating point
    // lets the limit be checked before the conversion to int.
    const qreal w = std::ceil(size.width() * ratio);
    const qreal h = std::ceil(size.height() * ratio);
    if (w > kMaxSide || h > kMaxSide)
        return {};
    QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::transparent);
    return image;
}

QImage renderAtPixelRatio(QWidget* widget, qreal ratio)
{
    if (!widget)
        return {};
    // Must come before size() is read, since a pending layout may still change it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage image = blankImage(widget->size(), ratio);
    if (image.isNull())
        return {};
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

QByteArray pngBytes(const QImage& image)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return {};
    return bytes;
}

}
