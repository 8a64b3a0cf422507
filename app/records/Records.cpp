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

bool hasOwnText(const QString& text, const MediaList& media)
{
    if (media.isEmpty())
        return true;
    const QString& kind = media.first().kind;
    if (kind != words::kindAudio && kind != words::kindImage && kind != words::kindVideo && kind != words::kindFile)
        return true;
    return text != words::placeholderFor(kind);
}

}
