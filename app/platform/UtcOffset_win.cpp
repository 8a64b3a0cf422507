// Windows realisation of the UTC offset: the active zone's rules for the instant's year, from 1601
// to 30827 (the range of SYSTEMTIME).
#ifdef _WIN32

#include "platform/LocalTime.h"

#include <windows.h>

namespace tw {

namespace {

constexpr long long kTicksPerSecond = 10000000;
// Seconds from 1601-01-01 (the FILETIME origin) to 1970-01-01.
constexpr long long kEpochFrom1601 = 11644473600LL;
// 30827-12-31 23:59:59 UTC, the last SYSTEMTIME second.
constexpr long long kLastSecond = 910670515199LL;

std::optional<long long> ticksOf(const SYSTEMTIME& st)
{
    FILETIME ft{};
    if (!SystemTimeToFileTime(&st, &ft))
        return std::nullopt;
    return (static_cast<long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

}

std::optional<long> utcOffsetAt(long long secs)
{
    if (secs < -kEpochFrom1601 || secs > kLastSecond)
        return std::nullopt;
    const long long ticks = (secs + kEpochFrom1601) * kTicksPerSecond;
    FILETIME ft{};
    ft.dwLowDateTime = DWORD(ticks & 0xFFFFFFFF);
    ft.dwHighDateTime = DWORD(ticks >> 32);
    SYSTEMTIME utc{}, local{};
    if (!FileTimeToSystemTime(&ft, &utc))
        return std::nullopt;
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    TIME_ZONE_INFORMATION rules{};
    if (GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID
        || !GetTimeZoneInformationForYear(utc.wYear, &zone, &rules)
        || !SystemTimeToTzSpecificLocalTime(&rules, &utc, &local))
        return std::nullopt;
    const auto localTicks = ticksOf(local);
    if (!localTicks)
        return std::nullopt;
    return long((*localTicks - ticks) / kTicksPerSecond);
}

}

#endif
