/*
 * Turns record dates into integers of the form yyyymmddhhmmss and back into Qt date-times. A text
 * first goes through a parse at fixed positions; one of another form goes to the general ISO
 * parser, and both end in the same packing, so results compare as plain integers. The way back
 * splits the integer by divisions. The functions share no state, and -1 stands for no date
 * throughout.
 */
#include "report/RecordDate.h"

#include "platform/IsoDateTime.h"

namespace tw::report {

namespace {

// Two decimal digits per field after the year, so 2024-03-05 07:08:09 becomes 20240305070809 and a
// later time is a larger number.
qint64 pack(QDate d, QTime t)
{
    return ((((qint64(d.year()) * 100 + d.month()) * 100 + d.day()) * 100 + t.hour()) * 100 + t.minute()) * 100
        + t.second();
}

int digits(const QChar* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        // ASCII digits only: digits of other scripts, which QChar::isDigit accepts, give -1 here.
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// The packed fields when they name a real date and time, else kNoDate.
qint64 validCivil(qint64 v)
{
    const int sec = int(v % 100), mi = int(v / 100 % 100), h = int(v / 10000 % 100);
    const qint64 day = v / 1000000;
    if (!QDate::isValid(int(day / 10000), int(day / 100 % 100), int(day % 100)) || h > 23 || mi > 59 || sec > 59)
        return kNoDate;
    return v;
}

// "YYYY-MM-DD HH:MM:SS", the form the reader writes; -2 when the text has another form.
qint64 fastCivil(const QString& s)
{
    // -2 sends the caller on to the general parser, whereas kNoDate is final: 2024-02-30 10:00:00
    // has the right form, so it ends as no date without a second attempt.
    if (s.size() != 19)
        return -2;
    const QChar* p = s.constData();
    if (p[4] != u'-' || p[7] != u'-' || (p[10] != u' ' && p[10] != u'T') || p[13] != u':' || p[16] != u':')
        return -2;
    const int y = digits(p, 4), mo = digits(p + 5, 2), d = digits(p + 8, 2);
    const int h = digits(p + 11, 2), mi = digits(p + 14, 2), sec = digits(p + 17, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || sec < 0)
        return -2;
    return validCivil(((((qint64(y) * 100 + mo) * 100 + d) * 100 + h) * 100 + mi) * 100 + sec);
}

QString withT(const QString& datetime)
{
    QString text = datetime;
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        text[blank] = QLatin1Char('T');
    return text;
}

}

qint64 recordCivil(const QString& datetime)
{
    if (datetime.isEmpty())
        return kNoDate;
    const qint64 fast = fastCivil(datetime);
    if (fast != -2)
        return fast;
    const std::optional<QDateTime> parsed = parseIsoDateTime(withT(datetime));
    if (!parsed)
        return kNoDate;
    return pack(parsed->date(), parsed->time());
}

qint64 recordCivil(const MessageTime& datetime)
{
    // Digits already at hand spare the text parse, but they still have to name a real date.
    const qint64 digits = datetime.digits();
    return digits >= 0 ? validCivil(digits) : recordCivil(datetime.text());
}

std::optional<QDateTime> recordDateTime(const QString& datetime)
{
    return civilDateTime(recordCivil(datetime));
}

std::optional<QDateTime> recordDateTime(const MessageTime& datetime)
{
    return civilDateTime(recordCivil(datetime));
}

namespace {

std::optional<QDateTime> unpack(qint64 civil, Qt::TimeSpec zone)
{
    if (civil < 0)
        return std::nullopt;
    const int sec = civil % 100, mi = civil / 100 % 100, h = civil / 10000 % 100;
    const qint64 day = civilDay(civil);
    const QDate date(int(day / 10000), int(day / 100 % 100), int(day % 100));
    return QDateTime(date, QTime(h, mi, sec), zone);
}

}

std::optional<QDateTime> civilDateTime(qint64 civil)
{
    return unpack(civil, Qt::LocalTime);
}

std::optional<QDateTime> civilFields(qint64 civil)
{
    return unpack(civil, Qt::UTC);
}

qint64 civilDayStart(QDate day)
{
    return pack(day, QTime(0, 0, 0));
}

qint64 civilDayEnd(QDate day)
{
    return pack(day, QTime(23, 59, 59));
}

}
