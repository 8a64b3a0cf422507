/*
 * Turns messages, names, dates and durations into the short strings shown in the report. Worded
 * labels come from the translation catalog and dates go through the shared formatters, so both
 * follow them. Functions that take an optional date return an empty string when there is none.
 */
#include "screens/report/ReportTexts.h"

#include "l10n/Catalog.h"
#include "records/RecordWords.h"
#include "widgets/Formatters.h"


#include <QRegularExpression>

#include <cmath>
#include <map>
#include <memory>

namespace tw::report {

QString messageSummary(const MessageRow& row)
{
    if (row.hasText())
        return cutAtGrapheme(row.text(), kPreviewTextUnits);
    // The first attachment is read without a check, so a row without text must have at least one.
    return mediaLabel(row.media().first().kind);
}

QString kindLabel(const QString& kind)
{
    const auto& t = l10n::tr();
    if (kind == QLatin1String("all"))
        return t.reportKindAll();
    if (kind == QLatin1String("text"))
        return t.reportKindText();
    if (kind == QLatin1String("audio"))
        return t.reportKindAudio();
    if (kind == QLatin1String("image"))
        return t.reportKindImage();
    if (kind == QLatin1String("video"))
        return t.reportKindVideo();
    if (kind == QLatin1String("file"))
        return t.reportKindFile();
    return kind;
}

QString initials(const QString& name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString out;
    int taken = 0;
    // The first two words are near the start: a huge name is not split whole.
    for (const QString& word : name.left(kLineTextUnits).split(blanks, Qt::SkipEmptyParts)) {
        // Empty parts were skipped, so each word has a first character. Words that start with a
        // digit or another script are passed over: "Anna 7 de Vries" gives "AD".
        const QChar c = word.front();
        const char16_t u = c.unicode();
        const bool latin = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= 0xC0 && u <= 0xFF);
        if (!latin)
            continue;
        out += c.toUpper();
        if (++taken == 2)
            break;
    }
    return out;
}

QString shortWhen(const QDateTime& now, const std::optional<QDateTime>& when)
{
    if (!when)
        return {};
    const QDate d = when->date();
    const QDate today = now.date();
    if (d == today)
        return fmtTime(*when);
    // The calendar year decides, not the distance: on 2 January, a date of 31 December already
    // takes the short date.
    if (d.year() != today.year())
        return fmtDayShort(*when);
    return formatSkeleton(*when, "Md");
}

QString monthAbbrev(QDate date)
{
    // Noon exists on every day, while a clock change can skip midnight in some time zones.
    QString text = formatSkeleton(QDateTime(date, QTime(12, 0)), "MMM");
    text.remove(QLatin1Char('.'));
    return text.toUpper();
}

QString mmss(double seconds)
{
    // Rounding comes before the split, so 59.6 gives "1:00" and not "0:60". There is no hour part:
    // 3725 gives "62:05".
    const qint64 total = qint64(std::llround(seconds));
    return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

QString whenText(const std::optional<QDateTime>& when)
{
    if (!when)
        return {};
    return fmtDate(when->date().toString(Qt::ISODate), false) + QStringLiteral(" · ") + fmtTime(*when);
}

QString formatSkeleton(const QDateTime& value, const char* skeleton)
{
    return fmtSkeleton(value, skeleton);
}

}
