#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace tw::media {

// Whether this build decodes HEIC/HEIF itself (through libheif; not on Windows, whose ffmpeg reads
// them).
bool heifDecoderAvailable();

// Whether the file starts like a HEIF container ("ftyp" with a HEIF brand).
bool looksLikeHeif(const QString& path);

// A picture whose whole decode would hold more than this is not decoded whole.
constexpr qint64 kHeifDecodeBudget = qint64(512) << 20;

// The bytes a whole decode of a picture holds at its peak for each of its pixels: the decoder's
// planes and libheif's at the picture's bit depth, and its alpha plane's when it has one (with
// libheif 1.15 the grid measured about 5.8 at 8 bits, 7.3 with alpha, 15.5 at 10 bits and 22 with
// alpha).
qint64 heifDecodeBytesPerPixel(int bits, bool alpha);

// The bytes a whole decode of the file's main picture would hold at its peak; 0 when it is not a
// picture libheif reads.
qint64 heifDecodeBytes(const QString& source);

// The file's own thumbnail image, upright and fitted inside a square of `size`, when it has one
// whose longer side is at least half of `size` (any size with `anySize`); null otherwise. Cheap:
// the main picture is not decoded. Runs on any thread.
QImage heifThumbnailInSquare(const QString& source, int size, bool anySize = false);

// The main picture, upright and shrunk to fit a square of `size` (never enlarged), averaged
// straight from its luma and chroma planes, so no full-size colour copy is made. Null on failure
// or when its decode would hold more than `budget` bytes. Slow for large pictures (seconds): run it where it holds up no
// other work. Runs on any thread.
QImage heifDecodedInSquare(const QString& source, int size, qint64 budget = kHeifDecodeBudget);

// The main picture's size as stored (invalid when the file is not one libheif reads).
QSize heifSize(const QString& source);

}
