// The C library's realisation of the UTC offset, for every system but Windows.
#ifndef _WIN32

#include "platform/LocalTime.h"

#include <ctime>

namespace tw {

std::optional<long> utcOffsetAt(long long secs)
{
    const time_t t = time_t(secs);
    if ((long long)(t) != secs)
        return std::nullopt;
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return std::nullopt;
    return tm.tm_gmtoff;
}

}

#endif
