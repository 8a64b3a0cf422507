#pragma once

#include "records/Records.h"

#include <QString>

namespace tw::assistant {

// The fields of a message record that an excerpt reads; a missing field is an empty text.
struct ExcerptMessage {
    QString datetime;
    MessageDirection direction = MessageDirection::Received;
    QString handle;
    QString name;
    QString text;

    static ExcerptMessage of(const SmsRecord& r) { return {r.datetime, r.direction, r.handle, r.name.value_or(QString()), r.text}; }
    // WhatsApp records carry no handle.
    static ExcerptMessage of(const WhatsappRecord& r) { return {r.datetime, r.direction, {}, r.name.value_or(QString()), r.text}; }
};

}
