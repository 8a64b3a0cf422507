#pragma once

#include <QImage>
#include <QString>

namespace tw::test {

// Writes `image` as a HEIC file through libheif's HEVC encoder (its fastest preset); with a
// `thumbnailSide`, the file also holds a thumbnail image of that size on its longer side, as a
// phone's photos do. False when no encoder is available.
bool writeHeic(const QString& path, const QImage& image, int thumbnailSide = 0);

}
