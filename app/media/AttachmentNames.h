#pragma once

#include "records/Records.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tw::media {

// The word for a kind of attachment in file names ("photo", "voice"…, in the interface language).
QString mediaWord(MediaKind kind);

// The readable file name of an attachment: date (2023-05-07_143012, or the no-date word), direction
// word, kind word (a document's own name without its extension), made safe, then ".ext".
QString mediaFileName(const std::optional<QDateTime>& when, bool sent, const MediaItem& media);

}
