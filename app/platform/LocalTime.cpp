#include "platform/LocalTime.h"

#include <ctime>

namespace tw {

std::optional<CivilTime> localCivilTime(qint64 secondsSinceEpoch)
{
    const time_t t = time_t(secondsSinceEpoch);
    if (qint64(t) != secondsSinceEpoch)
        return std::nullopt;
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return std::nullopt;
    return CivilTime{qint64(tm.tm_year) + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}
