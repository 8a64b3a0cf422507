#pragma once

#include <QImage>
#include <QString>

namespace tw::test {

// Writes `image` as a HEIC file through libheif's HEVC encoder; false when none is available.
bool writeHeic(const QString& path, const QImage& image);

}
