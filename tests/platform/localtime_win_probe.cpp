// Qt-free check of the local-time conversion over the Windows realisation of the UTC offset:
// cross-compiled with app/platform/LocalTime.cpp and UtcOffset_win.cpp by tst_localtime_win_build,
// and run where a Windows loader is at hand. Prints one line per failed check; exits 0 when every
// check passes.

#include "platform/LocalTime.h"

#include <cstdio>
#include <cstdlib>

using namespace tw;

namespace {

int failures = 0;

void check(bool ok, const char* what, long long at)
{
    if (!ok) {
        std::printf("FAIL %s at %lld\n", what, at);
        ++failures;
    }
}

// The instant's UTC time of day is `utcSecondOfDay` and its UTC year `year`.
void checkInstant(long long t, long long year, long utcSecondOfDay)
{
    const auto offset = utcOffsetAt(t);
    check(offset.has_value(), "offset known", t);
    if (!offset)
        return;
    check(std::labs(*offset) <= 14 * 3600 && *offset % 60 == 0, "offset plausible", t);
    const auto c = localCivilTime(t);
    check(c.has_value(), "civil time known", t);
    if (!c)
        return;
    const long local = c->hour * 3600 + c->minute * 60 + c->second;
    check(((local - utcSecondOfDay - *offset) % 86400 + 86400) % 86400 == 0, "civil time follows the offset", t);
    check(c->year >= year - 1 && c->year <= year + 1 && c->month >= 1 && c->month <= 12, "civil date", t);
}

}

int main()
{
    checkInstant(1719835200LL, 2024, 12 * 3600);       // 2024-07-01 12:00:00
    checkInstant(1704067200LL, 2024, 0);               // 2024-01-01 00:00:00
    checkInstant(-1LL, 1969, 86399);                   // before 1970, where localtime_s fails
    checkInstant(-8520336000LL, 1700, 0);              // 1700-01-01
    checkInstant(32503680000LL + 43200, 3000, 43200);  // 3000-01-01 12:00, past localtime_s
    checkInstant(253402257600LL, 9999, 43200);         // 9999-12-31 12:00
    check(!utcOffsetAt(-11644473601LL), "before 1601 unknown", -11644473601LL);
    check(!localCivilTime(-20000000000LL), "civil time before 1601 unknown", -20000000000LL);
    check(!utcOffsetAt(910670515200LL), "after 30827 unknown", 910670515200LL);

    if (failures == 0)
        std::printf("all checks passed\n");
    return failures == 0 ? 0 : 1;
}
