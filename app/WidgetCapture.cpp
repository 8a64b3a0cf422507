/*
 * Draws a widget into an image at a chosen pixel ratio and encodes images as PNG. Both functions
 * return an empty result when the input or a step fails.
 */
#include "WidgetCapture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QWidget>

#include <cmath>

namespace tw {

namespace {

constexpr qreal kMaxSide = 32768;

}

QImage renderAtPixelRatio(QWidget* widget, qreal ratio)
{
    if (!widget || widget->size().isEmpty() || !(ratio > 0))
        return {};
    // Pending layouts are settled before the size is read, or an old geometry would be drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Rounded up so no edge is lost: 101 at ratio 1.5 gives 152.
    const qreal w = std::ceil(widget->width() * ratio);
    const qreal h = std::ceil(widget->height() * ratio);
    if (w > kMaxSide || h > kMaxSide)
        return {};
    QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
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
