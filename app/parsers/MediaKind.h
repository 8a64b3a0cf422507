#pragma once

#include <QString>

namespace tw {

// The part after the last "." of the path's last "/"-separated segment, in lower case; empty when
// that segment has no ".".
QString fileExt(const QString& path);

// "audio", "image", "video" or "file" from an attachment's extension, MIME type and type identifier
// (missing ones given as empty texts).
QString mediaKind(const QString& ext, const QString& mimeType, const QString& uti);

}
