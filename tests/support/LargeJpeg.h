#pragma once

#include <QColor>
#include <QSize>
#include <QString>

namespace tw::test {

// Writes a greyscale JPEG of any size up to 65535 pixels a side, streamed block by block, so that a
// 100-megapixel fixture costs a few megabytes on disk and no memory. Each 8x8 block has one flat
// grey: a left-to-right ramp with a checker of 256-pixel squares over it. False when it cannot write.
bool writeLargeJpeg(const QString& path, QSize size);

// The grey of the block holding pixel (x, y) in such a file.
int largeJpegGrey(int x, int y);

}
