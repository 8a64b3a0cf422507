#include "records/Records.h"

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

}
