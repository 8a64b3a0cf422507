#include "exports/RecordLabels.h"

#include "l10n/Catalog.h"
#include "records/RecordWords.h"

namespace tw::exports {

QString valueLabel(const QString& value)
{
    const auto& t = l10n::tr();
    if (value == words::photo)
        return t.reportMediaPhoto();
    if (value == words::video)
        return t.reportMediaVideo();
    if (value == words::noName)
        return t.reportNoName();
    if (value == words::noTitle)
        return t.reportUntitled();
    return value;
}

QString directionLabel(MessageDirection direction)
{
    const auto& t = l10n::tr();
    return direction == MessageDirection::Sent ? t.reportDirSent() : t.reportDirReceived();
}

QString directionLabel(CallDirection direction)
{
    const auto& t = l10n::tr();
    switch (direction) {
    case CallDirection::Outgoing: return t.reportCallOutgoing();
    case CallDirection::Incoming: return t.reportCallIncoming();
    case CallDirection::Missed: break;
    }
    return t.reportCallMissed();
}

QString mediaLabel(MediaKind kind)
{
    const auto& t = l10n::tr();
    switch (kind) {
    case MediaKind::Audio: return t.reportMediaVoice();
    case MediaKind::Image: return t.reportMediaPhoto();
    case MediaKind::Video: return t.reportMediaVideo();
    case MediaKind::File: break;
    }
    return t.reportMediaFile();
}

QString categoryLabel(const QString& category)
{
    const auto& t = l10n::tr();
    if (category == QLatin1String("sms"))
        return t.reportCatMessages();
    if (category == QLatin1String("whatsapp"))
        return QStringLiteral("WhatsApp");
    if (category == QLatin1String("calls"))
        return t.reportCatCalls();
    if (category == QLatin1String("contacts"))
        return t.reportCatContacts();
    if (category == QLatin1String("notes"))
        return t.reportCatNotes();
    if (category == QLatin1String("calendar"))
        return t.reportCatCalendar();
    if (category == QLatin1String("safari"))
        return QStringLiteral("Safari");
    if (category == QLatin1String("photos"))
        return t.reportCatPhotos();
    return category;
}

const QStringList& columnFields(Category category)
{
    static const QStringList sms{"datetime", "direction", "contact", "text"};
    static const QStringList whatsapp{"datetime", "direction", "chat", "text"};
    static const QStringList calls{"datetime", "direction", "number", "duration"};
    static const QStringList contacts{"name", "phones", "emails"};
    static const QStringList notes{"datetime", "title", "body"};
    static const QStringList calendar{"datetime", "title", "location"};
    static const QStringList safari{"datetime", "title", "url"};
    static const QStringList photos{"datetime", "filename", "type", "geo"};
    switch (category) {
    case Category::Sms: return sms;
    case Category::Whatsapp: return whatsapp;
    case Category::Calls: return calls;
    case Category::Contacts: return contacts;
    case Category::Notes: return notes;
    case Category::Calendar: return calendar;
    case Category::Safari: return safari;
    case Category::Photos: return photos;
    }
    return sms;
}

QString columnLabel(Category category, const QString& field)
{
    const auto& t = l10n::tr();
    if (field == QLatin1String("datetime")) {
        if (category == Category::Notes)
            return t.reportColModified();
        if (category == Category::Calendar)
            return t.reportColStart();
        if (category == Category::Photos)
            return t.reportColTakenOn();
        return t.reportColDate();
    }
    if (field == QLatin1String("title"))
        return category == Category::Calendar ? t.reportColEvent() : t.reportColTitle();
    static const struct {
        const char* field;
        const QString& (l10n::AppLocalizations::*label)() const;
    } labels[] = {
        {"direction", &l10n::AppLocalizations::reportColDirection}, {"contact", &l10n::AppLocalizations::reportColContact},
        {"chat", &l10n::AppLocalizations::reportColChat},           {"text", &l10n::AppLocalizations::reportColMessage},
        {"number", &l10n::AppLocalizations::reportColNumber},       {"duration", &l10n::AppLocalizations::reportColDuration},
        {"name", &l10n::AppLocalizations::reportColName},           {"phones", &l10n::AppLocalizations::reportColPhones},
        {"emails", &l10n::AppLocalizations::reportColEmails},       {"body", &l10n::AppLocalizations::reportColBody},
        {"location", &l10n::AppLocalizations::reportColLocation},   {"url", &l10n::AppLocalizations::reportColUrl},
        {"filename", &l10n::AppLocalizations::reportColFilename},   {"type", &l10n::AppLocalizations::reportColType},
        {"geo", &l10n::AppLocalizations::reportColGeo},
    };
    for (const auto& l : labels)
        if (field == QLatin1String(l.field))
            return (t.*l.label)();
    return field;
}

}
