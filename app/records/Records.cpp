#include "records/Records.h"

#include "records/RecordWords.h"

namespace tw {

QString categoryKey(Category c)
{
    switch (c) {
    case Category::Sms: return QStringLiteral("sms");
    case Category::Calls: return QStringLiteral("calls");
    case Category::Contacts: return QStringLiteral("contacts");
    case Category::Whatsapp: return QStringLiteral("whatsapp");
    case Category::Notes: return QStringLiteral("notes");
    case Category::Calendar: return QStringLiteral("calendar");
    case Category::Safari: return QStringLiteral("safari");
    case Category::Photos: return QStringLiteral("photos");
    }
    return {};
}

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
    for (MediaKind k : {MediaKind::Image, MediaKind::Video, MediaKind::Audio, MediaKind::File})
        if (key == mediaKindKey(k))
            return k;
    return std::nullopt;
}

bool hasOwnText(const QString& text, const MediaList& media)
{
    return media.isEmpty() || text != words::placeholderFor(media.first().kind);
}

}
