#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace tw::photos {

enum class Fit { Cover, Contain };

// Draws the image covering the box (cropped to its centre) or contained in it (centred).
void drawFitted(QPainter& p, const QRectF& box, const QImage& image, Fit fit);
// The rectangle a contained image takes in the box.
QRectF containedRect(const QRectF& box, const QSizeF& image);

// One icon glyph centred in the box.
void paintGlyphAt(QPainter& p, const QRectF& box, const QString& icon, qreal px, const QColor& color);
// The same over a soft dark shadow, for badges on pictures.
void paintBadge(QPainter& p, const QRectF& box, const QString& icon, qreal px, const QColor& color);

}
