#pragma once

#include "records/MessageTime.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace tw::report {

// A record's local date and time packed as yyyymmddhhmmss, so that filters and day comparisons are
// integer compares. kNoDate when the record has no date.
inline constexpr qint64 kNoDate = -1;

// The record date of a `datetime` text: the text with its first blank taken as "T", read as an ISO
// date-time in local time (a zone, when present, is converted to local time). kNoDate when the text
// is empty or no such date.
qint64 recordCivil(const QString& datetime);
qint64 recordCivil(const MessageTime& datetime);

// The same rule as a local date-time; none when there is no date.
std::optional<QDateTime> recordDateTime(const QString& datetime);
std::optional<QDateTime> recordDateTime(const MessageTime& datetime);

// The local date-time of a packed value (none for kNoDate).
std::optional<QDateTime> civilDateTime(qint64 civil);
// Its wall-clock fields alone, for showing them: held as UTC, so that making one asks the system for
// no zone (painting makes one per message in view). Only its date and time mean anything.
std::optional<QDateTime> civilFields(qint64 civil);

// yyyymmdd of a packed value.
inline qint64 civilDay(qint64 civil) { return civil / 1000000; }

// The first and the last second of a local day, packed.
qint64 civilDayStart(QDate day);
qint64 civilDayEnd(QDate day);

}
