/*
 * Maps the media and direction enums to the fixed words records carry, maps a media key back to
 * its kind, and tells a message's own text from a media placeholder.
 */
#include "records/Records.h"

#include "records/RecordWords.h"

namespace tw {

const QString& mediaKindKey(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Image: return words::kindImage;
    case MediaKind::Video: return words::kindVideo;
    case MediaKind::Audio: return words::kindAudio;
    case MediaKind::File: break;
    }
    return words::kindFile;
}

const QString& directionWord(MessageDirection direction)
{
    return direction == MessageDirection::Sent ? words::sent : words::received;
}

const QString& directionWord(CallDirection direction)
{
    switch (direction) {
    case CallDirection::Outgoing: return words::outgoing;
    case CallDirection::Incoming: return words::incoming;
    case CallDirection::Missed: break;
    }
    return words::missed;
}

std::optional<MediaKind> mediaKindOf(QStringView key)
{
    // Compares with mediaKindKey itself, so both directions share one table; the match is exact
    // and "Image" gives none.
    for (MediaKind k : {MediaKind::Image, MediaKind::Video, MediaKind::Audio, MediaKind::File})
        if (key == mediaKindKey(k))
            return k;
    return std::nullopt;
}

bool hasOwnText(const QString& text, const MediaList& media)
{
    // Only the first item counts: with a photo followed by a video, "Photo" is the placeholder and
    // "Vidéo" passes as own text.
    return media.isEmpty() || text != words::placeholderFor(media.first().kind);
}

}
