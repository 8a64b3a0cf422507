#include "platform/LocalTime.h"

#include <cstdlib>

namespace tw {

namespace {

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void civilFromDays(long long z, long long& y, int& m, int& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// The UTC offset of the last three-hour slot asked for. Zone changes never come twice within one
// slot, so equal offsets at both ends hold for the whole slot.
struct SlotCache {
    long long slot = -1;
    long offset = 0;
    bool uniform = false;
    const char* tz = nullptr;
};

constexpr long long kSlot = 3 * 3600;

}

std::optional<CivilTime> localCivilTime(long long secs)
{
    thread_local SlotCache cache;
    const char* tz = std::getenv("TZ");
    const long long slot = secs >= 0 ? secs / kSlot : -((-secs + kSlot - 1) / kSlot);
    if (slot != cache.slot || tz != cache.tz) {
        const auto a = utcOffsetAt(slot * kSlot), b = utcOffsetAt(slot * kSlot + kSlot - 1);
        if (!a || !b)
            return std::nullopt;
        cache = {slot, *a, *a == *b, tz};
    }
    long offset = cache.offset;
    if (!cache.uniform) {
        const auto o = utcOffsetAt(secs);
        if (!o)
            return std::nullopt;
        offset = *o;
    }
    const long long local = secs + offset;
    const long long days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
    const long long rem = local - days * 86400;
    CivilTime c{};
    civilFromDays(days, c.year, c.month, c.day);
    c.hour = int(rem / 3600);
    c.minute = int(rem % 3600 / 60);
    c.second = int(rem % 60);
    return c;
}

}
