#pragma once

#include "records/RecordWords.h"
#include "screens/ReportScreen.h"

#include <functional>

namespace tw::test {

// An explorer loader that finds every folder, unlocks nothing and returns what `read` gives.
inline ReportLoader loaderOf(std::function<BackupResult()> read)
{
    ReportLoader l;
    l.findDir = [](const QString& path) { return std::optional<QString>(path); };
    l.keysFor = [](const QString&) { return EncryptedContentOpener(); };
    l.read = [read](const QString&, const EncryptedContentOpener&) { return read(); };
    return l;
}

// One SMS of a one-to-one conversation whose contact is also its handle.
inline SmsRecord smsFrom(const QString& when, const QString& contact, const QString& text, bool sent = false,
                         MediaList media = {})
{
    SmsRecord r;
    r.datetime = when;
    r.direction = sent ? MessageDirection::Sent : MessageDirection::Received;
    r.contact = contact;
    r.handle = contact;
    r.text = text;
    r.media = std::move(media);
    return r;
}

}
