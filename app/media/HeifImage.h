#pragma once

#include <QImage>
#include <QString>

namespace tw::media {

// Whether this build decodes HEIC/HEIF itself (through libheif; not on Windows, whose ffmpeg reads
// them).
bool heifDecoderAvailable();

// Whether the file starts like a HEIF container ("ftyp" with a HEIF brand).
bool looksLikeHeif(const QString& path);

// The primary picture of a HEIF file with its rotation and mirroring applied; null on failure.
QImage decodeHeif(const QString& path);

// Decodes `source` and shrinks it to fit a square of `size` (never enlarging); null on any failure.
// Runs on any thread.
QImage heifInSquare(const QString& source, int size);

}
