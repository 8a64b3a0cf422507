#pragma once

#include "formats/SqlValue.h"

#include <optional>

namespace tw {

// Seconds between 1970-01-01 and 2001-01-01, both UTC.
inline constexpr qint64 kAppleEpochOffset = 978307200;

// The record date text "YYYY-MM-DD HH:MM:SS" (local time, seconds truncated) of an Apple time stamp:
// seconds since 2001-01-01 UTC, or nanoseconds when above 10^11. Texts are parsed as numbers.
// An empty text for none, zero, a text that does not parse, or an instant that cannot be shown.
QString appleTime(const SqlValue& value);
QString appleTime(double value);

// The instant of an Apple time stamp in milliseconds since 1970-01-01 UTC, by the same rules.
std::optional<qint64> appleTimeMs(const SqlValue& value);
std::optional<qint64> appleTimeMs(double value);

// The record date text of an instant in milliseconds since 1970-01-01 UTC.
QString recordDateText(qint64 msSinceEpoch);
// The same text written to `out`, which has room for kRecordDateUnits; returns its length (0: none).
inline constexpr int kRecordDateUnits = 32;
qsizetype writeRecordDate(qint64 msSinceEpoch, char16_t* out);

}
