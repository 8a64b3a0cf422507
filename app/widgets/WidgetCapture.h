#pragma once

#include <QByteArray>
#include <QImage>

class QWidget;

namespace tw {

// A transparent image of a logical size at a pixel ratio; null when empty or too large.
QImage blankImage(QSize size, qreal ratio);

// Renders a widget and its children as they are drawn on screen, at a pixel ratio (pending layouts
// are flushed first). A null image when the widget is missing, empty or too large to render.
QImage renderAtPixelRatio(QWidget* widget, qreal ratio);

// The image encoded as PNG; empty when it cannot be encoded.
QByteArray pngBytes(const QImage& image);

}
