#include "platform/LocalTime.h"

#include <ctime>

namespace tw {

namespace {

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void civilFromDays(qint64 z, qint64& y, int& m, int& d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

std::optional<long> offsetAt(qint64 secs)
{
    const time_t t = time_t(secs);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return std::nullopt;
    return tm.tm_gmtoff;
}

// The UTC offset of the last three-hour slot asked for. Zone changes never come twice within one
// slot, so equal offsets at both ends hold for the whole slot.
struct SlotCache {
    qint64 slot = -1;
    long offset = 0;
    bool uniform = false;
    const char* tz = nullptr;
};

constexpr qint64 kSlot = 3 * 3600;

}

std::optional<CivilTime> localCivilTime(qint64 secs)
{
    if (qint64(time_t(secs)) != secs)
        return std::nullopt;
    thread_local SlotCache cache;
    const char* tz = std::getenv("TZ");
    const qint64 slot = secs >= 0 ? secs / kSlot : -((-secs + kSlot - 1) / kSlot);
    if (slot != cache.slot || tz != cache.tz) {
        const auto a = offsetAt(slot * kSlot), b = offsetAt(slot * kSlot + kSlot - 1);
        if (!a || !b)
            return std::nullopt;
        cache = {slot, *a, *a == *b, tz};
    }
    long offset = cache.offset;
    if (!cache.uniform) {
        const auto o = offsetAt(secs);
        if (!o)
            return std::nullopt;
        offset = *o;
    }
    const qint64 local = secs + offset;
    const qint64 days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
    const qint64 rem = local - days * 86400;
    CivilTime c{};
    civilFromDays(days, c.year, c.month, c.day);
    c.hour = int(rem / 3600);
    c.minute = int(rem % 3600 / 60);
    c.second = int(rem % 60);
    return c;
}

}
