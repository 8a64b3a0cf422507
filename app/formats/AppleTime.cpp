#include "formats/AppleTime.h"

#include "platform/LocalTime.h"

#include <cmath>

namespace tw {

namespace {

constexpr double kMaxMs = 8.64e15;

// Appends v with at least `width` digits, written in place (this runs once per record).
void pad(QChar*& out, qint64 v, int width)
{
    if (v < 0) {
        *out++ = u'-';
        v = -v;
    }
    char16_t digits[24];
    int n = 0;
    do {
        digits[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    for (int i = n; i < width; ++i)
        *out++ = u'0';
    while (n)
        *out++ = digits[--n];
}

}

QString recordDateText(qint64 ms)
{
    // Floor, so instants before 1970 keep their second.
    const qint64 secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const auto t = localCivilTime(secs);
    if (!t)
        return {};
    QChar buf[48];
    QChar* p = buf;
    pad(p, t->year, 4);
    *p++ = u'-';
    pad(p, t->month, 2);
    *p++ = u'-';
    pad(p, t->day, 2);
    *p++ = u' ';
    pad(p, t->hour, 2);
    *p++ = u':';
    pad(p, t->minute, 2);
    *p++ = u':';
    pad(p, t->second, 2);
    return QString(buf, p - buf);
}

QString appleTime(double v)
{
    if (v == 0 || std::isnan(v))
        return {};
    if (v > 1e11)
        v /= 1e9;
    const double ms = std::round((v + double(kAppleEpochOffset)) * 1000.0);
    if (!std::isfinite(ms) || std::fabs(ms) > kMaxMs)
        return {};
    return recordDateText(qint64(ms));
}

QString appleTime(const SqlValue& value)
{
    if (isNull(value))
        return {};
    if (auto i = std::get_if<qint64>(&value))
        return appleTime(double(*i));
    if (auto d = std::get_if<double>(&value))
        return appleTime(*d);
    bool ok = false;
    const double d = sqlText(value).trimmed().toDouble(&ok);
    return appleTime(ok ? d : 0.0);
}

}
