#pragma once

#include <optional>

// Qt-free, so that the Windows realisation builds and runs on its own.
namespace tw {

// A civil date and time in the machine's local time zone.
struct CivilTime {
    long long year;
    int month, day, hour, minute, second;
};

// The local civil time of an instant given in whole seconds since 1970-01-01 UTC, or none when the
// system cannot represent it. Follows changes of the TZ variable.
std::optional<CivilTime> localCivilTime(long long secondsSinceEpoch);

// The local zone's offset from UTC in seconds at an instant (whole seconds since 1970-01-01 UTC),
// or none when the system cannot tell. Realised per system (UtcOffset.cpp, UtcOffset_win.cpp).
std::optional<long> utcOffsetAt(long long secondsSinceEpoch);

}
