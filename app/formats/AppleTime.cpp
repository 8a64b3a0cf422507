/*
 * Turns Apple time stamps into Unix milliseconds, and those into local date text. The SqlValue
 * overloads reduce their input to a double, so the zero, unit and range rules sit in one place. A
 * missing instant and a failed local time conversion both end as an empty text.
 */
#include "formats/AppleTime.h"

#include "platform/LocalTime.h"

#include <cmath>

namespace tw {

namespace {

constexpr double kMaxMs = 8.64e15;

// Appends v with at least `width` digits, written in place (this runs once per record).
void pad(QChar*& out, qint64 v, int width)
{
    // The common case: a field that fits its width.
    if (v >= 0 && ((width == 2 && v < 100) || (width == 4 && v < 10000))) {
        for (int i = width - 1; i >= 0; --i, v /= 10)
            out[i] = QChar(char16_t(u'0' + v % 10));
        out += width;
        return;
    }
    // Reached by negative values and those wider than the field: -5 at width 4 gives "-0005", and
    // 12345 keeps all five digits.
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

// For example, -1 ms becomes -(1000 / 1000) = -1 s, where plain division would give 0.
qsizetype writeRecordDate(qint64 ms, char16_t* out)
{
    // Floor, so instants before 1970 keep their second.
    const qint64 secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const auto t = localCivilTime(secs);
    if (!t)
        return 0;
    QChar* p = reinterpret_cast<QChar*>(out);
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
    return p - reinterpret_cast<QChar*>(out);
}

QString recordDateText(qint64 ms)
{
    char16_t buf[kRecordDateUnits];
    // The buffer is filled while the arguments are evaluated, before the constructor reads it.
    return QString(reinterpret_cast<const QChar*>(buf), writeRecordDate(ms, buf));
}

std::optional<qint64> appleTimeMs(double v)
{
    if (v == 0 || std::isnan(v))
        return std::nullopt;
    // For example, 7e17 becomes 7e8 s, and adding the offset gives 1678307200 s since 1970.
    if (v > 1e11)
        v /= 1e9;
    const double ms = std::round((v + double(kAppleEpochOffset)) * 1000.0);
    // Infinity is stopped here, and the bound keeps the cast to qint64 within range.
    if (!std::isfinite(ms) || std::fabs(ms) > kMaxMs)
        return std::nullopt;
    return qint64(ms);
}

std::optional<qint64> appleTimeMs(const SqlValue& value)
{
    if (isNull(value))
        return std::nullopt;
    if (auto i = std::get_if<qint64>(&value))
        return appleTimeMs(double(*i));
    if (auto d = std::get_if<double>(&value))
        return appleTimeMs(*d);
    bool ok = false;
    const double d = sqlText(value).trimmed().toDouble(&ok);
    // Text that does not parse is passed on as 0, which the double overload turns into no instant.
    return appleTimeMs(ok ? d : 0.0);
}

QString appleTime(double v)
{
    const auto ms = appleTimeMs(v);
    return ms ? recordDateText(*ms) : QString();
}

QString appleTime(const SqlValue& value)
{
    const auto ms = appleTimeMs(value);
    return ms ? recordDateText(*ms) : QString();
}

}
