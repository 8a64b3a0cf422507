#pragma once

#include <QtGlobal>

#include <optional>

namespace tw {

// A civil date and time in the machine's local time zone.
struct CivilTime {
    qint64 year;
    int month, day, hour, minute, second;
};

// The local civil time of an instant given in whole seconds since 1970-01-01 UTC, or none when the
// system cannot represent it. Follows changes of the TZ variable.
std::optional<CivilTime> localCivilTime(qint64 secondsSinceEpoch);

}
