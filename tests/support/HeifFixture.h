#pragma once

#include <QImage>
#include <QString>

namespace tw::test {

// How a HEIC fixture is stored: a thumbnail image of that size on its longer side (0: none, as a
// phone's photos have one), the bits per channel (8, or 10 as a phone's HDR photos), and whether
// it carries an alpha plane (the picture's alpha, or opaque when it has none).
struct HeicLayout {
    int thumbnailSide = 0;
    int bits = 8;
    bool alpha = false;
};

// Writes `image` as a HEIC file through libheif's HEVC encoder (its fastest preset); with a
// `thumbnailSide`, the file also holds a thumbnail image of that size on its longer side, as a
// phone's photos do. False when no encoder is available.
bool writeHeic(const QString& path, const QImage& image, int thumbnailSide = 0);

// The same, stored as `layout` says.
bool writeHeic(const QString& path, const QImage& image, const HeicLayout& layout);

}
