#pragma once

#include "records/Records.h"

#include <QString>

namespace tw {

// The lower-case part after the last "." of the last "/"-separated segment; empty without a ".".
QString fileExt(const QString& path);

// The media kind of an attachment from its extension, MIME type and type identifier (either may be
// empty).
MediaKind mediaKind(const QString& ext, const QString& mime = {}, const QString& uti = {});

}
