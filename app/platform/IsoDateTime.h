#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tw {

// Parses an ISO-8601 date or date-time: "YYYY-MM-DD", then optionally "T" or a blank with "HH:MM",
// ":SS" and a fraction, then optionally "Z" or an offset "+HH:MM", "+HHMM" or "+HH". Without a zone the
// value is local time. Returns the moment in local time, or nothing when the text is no such date.
std::optional<QDateTime> parseIsoDateTime(const QString& text);

}
