#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace tw::media {

// The size of a picture as it shows (its orientation applied); invalid when the file is not a
// picture Qt reads.
QSize uprightSize(const QString& file);

// Decodes `file` upright, fitted inside `box` and never enlarged. The reader decodes at that size
// (a JPEG decodes its coefficients at 1/2, 1/4 or 1/8 first), so memory and time follow the box,
// not the picture's pixels. With a `part` (in upright pixels of the whole picture) only that part is
// decoded, fitted inside the box. Null when it cannot be read. Runs on any thread.
QImage readScaled(const QString& file, QSize box, QRect part = {});

// The size that fits `size` inside a square of `side` pixels, proportions kept, never enlarged.
QSize fitInSquare(QSize size, int side);

// `image` fitted inside `box`, proportions kept, never enlarged.
QImage fittedInside(const QImage& image, QSize box);

// How a picture meets the box it is wanted for: fitted inside it (never enlarged), or covering it
// (its centre cropped to the box's proportions and scaled to the box's size).
enum class BoxFit { Inside, Cover };

// `image` fitted to `box` that way.
QImage fittedTo(const QImage& image, QSize box, BoxFit fit);

// `file` decoded upright and fitted to `box` that way: a cover decodes just large enough to cover
// it. Null when it cannot be read. Runs on any thread.
QImage readFitted(const QString& file, QSize box, BoxFit fit);

// A picture Qt reads, upright, at most `side` pixels on its longer side (exactly fitted); null when
// it cannot be read. Runs on any thread.
QImage fittedInSquare(const QString& source, int side);

// Writes `image` as a JPEG copy at the cache's quality to `target`, through the checked writer
// under the part file `part` beside it (a target there already is kept). False when it could not
// be written whole: nothing is left under either name then.
bool writeJpegCopy(const QImage& image, const QString& target, const QString& part);

}
