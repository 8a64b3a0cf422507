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

// A whole decode of a picture holds about this many bytes per pixel at its peak (the decoder's
// planes and ours); a picture that would take more than the budget is not decoded whole.
constexpr qint64 kHeifBytesPerPixel = 5;
constexpr qint64 kHeifDecodeBudget = qint64(512) << 20;

// The file's own thumbnail image, upright and fitted inside a square of `size`, when it has one
// whose longer side is at least half of `size` (any size with `anySize`); null otherwise. Cheap:
// the main picture is not decoded. Runs on any thread.
QImage heifThumbnailInSquare(const QString& source, int size, bool anySize = false);

// The main picture, upright and shrunk to fit a square of `size` (never enlarged), averaged
// straight from its luma and chroma planes, so no full-size colour copy is made. Null on failure
// or when it is over the budget. Slow for large pictures (seconds): run it where it holds up no
// other work. Runs on any thread.
QImage heifDecodedInSquare(const QString& source, int size);

// The main picture's size as stored (invalid when the file is not one libheif reads).
QSize heifSize(const QString& source);

}
