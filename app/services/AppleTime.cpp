/*
 * Turns Apple timestamps into local "YYYY-MM-DD hh:mm:ss" text. The SqlValue overload reduces a
 * database value to a double, the double overload shifts it to Unix milliseconds, and
 * recordDateText formats those. An empty string means no date at each stage.
 */
#include "services/AppleTime.h"

#include "platform/LocalTime.h"

#include <cmath>

namespace tw {

namespace {

constexpr double kMaxMs = 8.64e15;

void pad(QString& out, qint64 v, int width)
{
    // The sign is not counted in the width: -5 at width 4 gives "-0005".
    QString digits = QString::number(v < 0 ? -v : v);
    if (v < 0)
        out += u'-';
    for (qsizetype i = digits.size(); i < width; ++i)
        out += u'0';
    out += digits;
}

}

QString recordDateText(qint64 ms)
{
    // Floor, so instants before 1970 keep their second.
    const qint64 secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const auto t = localCivilTime(secs);
    if (!t)
        return {};
    QString out;
    out.reserve(19);
    pad(out, t->year, 4);
    out += u'-';
    pad(out, t->month, 2);
    out += u'-';
    pad(out, t->day, 2);
    out += u' ';
    pad(out, t->hour, 2);
    out += u':';
    pad(out, t->minute, 2);
    out += u':';
    pad(out, t->second, 2);
    return out;
}

QString appleTime(double v)
{
    if (v == 0 || std::isnan(v))
        return {};
    // Larger values are read as nanoseconds: 7e17 becomes 7e8 seconds.
    if (v > 1e11)
        v /= 1e9;
    const double ms = std::round((v + double(kAppleEpochOffset)) * 1000.0);
    // Checked before the cast, since converting an out-of-range double to qint64 is undefined.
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
    // Text that is no number becomes 0, hence an empty date.
    return appleTime(ok ? d : 0.0);
}

}
