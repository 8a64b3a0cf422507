#pragma once

#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace tw::report {

// Small antialiased shapes a thread paints at every frame (the save button, the day pill, a tile
// waiting for its picture): drawn once into a picture at the device's pixels and from then on
// copied. Painted directly, such a shape makes many spans, which Qt shares out to threads of its
// own and waits for; on a machine without a free core that wait is most of a frame. On a painter
// that does not draw pixels as they are (a printer, a scaled or turned painter) the shape is drawn
// directly.
namespace stamps {

// Draws what `paint` draws inside `at` (its coordinates are at's, from 0,0), from the picture kept
// under `key`, which names everything the drawing depends on besides its size.
void draw(QPainter& p, const QRectF& at, const QString& key, const std::function<void(QPainter&, const QSizeF&)>& paint);

// The device pixels to one logical pixel of `p` when its pictures are copied as they are; 0
// otherwise.
qreal copyRatio(const QPainter& p);

// Pictures drawn so far (for tests).
int made();

}

}
