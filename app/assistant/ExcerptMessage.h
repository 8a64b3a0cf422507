#pragma once

#include "records/Records.h"

#include <QString>
#include <QStringList>

namespace tw::assistant {

// The fields of a message record that an excerpt reads; a missing field is an empty text.
struct ExcerptMessage {
    QString datetime;
    MessageDirection direction = MessageDirection::Received;
    QString handle;
    QString name;
    QString text;
    // Further names and addresses (phone numbers, e-mail addresses) the backup knows for the
    // message's other party; they are masked like the display name.
    QStringList knownNames{};
    QStringList knownAddresses{};

    static ExcerptMessage of(const SmsRecord& r)
    {
        ExcerptMessage m{r.datetime, r.direction, r.handle, r.name.value_or(QString()), r.text, {}, {}};
        if (r.known) {
            m.knownNames = r.known->names;
            m.knownAddresses = r.known->addresses;
        }
        return m;
    }
    // WhatsApp records carry no handle.
    static ExcerptMessage of(const WhatsappRecord& r)
    {
        ExcerptMessage m{r.datetime, r.direction, {}, r.name.value_or(QString()), r.text, {}, {}};
        if (r.known) {
            m.knownNames = r.known->names;
            m.knownAddresses = r.known->addresses;
        }
        if (!r.pushName.isEmpty())
            m.knownNames.append(r.pushName);
        if (r.number)
            m.knownAddresses.append(*r.number);
        return m;
    }
};

}
