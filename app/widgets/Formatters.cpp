/*
 * Turns dates, sizes and counts into text in the current language, using ICU for the patterns and
 * digits and the catalogue for the words around them. The date functions go through
 * formatFields(), which takes a cached formatter from dateFormat(). The language is read at each
 * call and is part of the cache keys, so a change of language takes effect at once. When ICU
 * fails, numbers fall back to Qt's formatting and dates to empty text.
 */
#include "widgets/Formatters.h"

#include "l10n/Catalog.h"
#include "platform/IsoDateTime.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>
#include <memory>

namespace tw {

namespace {

QString fromIcu(const icu::UnicodeString& text)
{
    // Both sides hold UTF-16, so the units are copied as they are. The length is passed because
    // ICU's buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale currentLocale()
{
    return icu::Locale(l10n::tr().localeName().toLatin1().constData());
}

// One formatter per language and skeleton, kept per thread (ICU formatters are not shareable).
const icu::SimpleDateFormat* dateFormat(const char* skeleton)
{
    thread_local std::map<std::pair<QString, std::string>, std::unique_ptr<icu::SimpleDateFormat>> cache;
    const QString lang = l10n::tr().localeName();
    // This creates an empty slot, which is filled only at the end. A failure on the way leaves it
    // null, and the next call tries again.
    auto& slot = cache[{lang, skeleton}];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(lang.toLatin1().constData());
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status))
            return nullptr;
        // The skeleton only names the wanted fields; their order and punctuation come from the
        // language.
        const icu::UnicodeString pattern =
            generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
        if (U_FAILURE(status))
            return nullptr;
        auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status))
            return nullptr;
        // The fields are handed over as UTC so that ICU applies no zone of its own.
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"Etc/UTC")));
        slot = std::move(format);
    }
    // The cache of this thread keeps ownership, so the pointer must not be passed to another
    // thread.
    return slot.get();
}

QString formatFields(const QDate& date, const QTime& time, const char* skeleton)
{
    const icu::SimpleDateFormat* format = dateFormat(skeleton);
    // The date and time are labelled UTC without being converted, matching the formatter's zone,
    // so 14:30 comes out as 14:30 whatever zone the value had.
    const QDateTime fields(date, time, Qt::UTC);
    if (!format || !fields.isValid())
        return {};
    icu::UnicodeString out;
    format->format(static_cast<UDate>(fields.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

QString formatDecimal(double value, int fractionDigits)
{
    using namespace icu::number;
    UErrorCode status = U_ZERO_ERROR;
    // ICU would by default round halves to the even digit; here 2.5 without decimals gives 3, not
    // 2. No thousands separators are put in.
    const FormattedNumber formatted = NumberFormatter::withLocale(currentLocale())
                                          .precision(Precision::fixedFraction(fractionDigits))
                                          .roundingMode(UNUM_ROUND_HALFUP)
                                          .grouping(UNUM_GROUPING_OFF)
                                          .formatDouble(value, status);
    const icu::UnicodeString text = formatted.toString(status);
    // ICU calls do nothing once the status holds an error, so one check covers both steps.
    if (U_FAILURE(status))
        return QString::number(value, 'f', fractionDigits);
    return fromIcu(text);
}

}

QString fmtDate(const QString& text, bool withTime)
{
    const auto moment = parseIsoDateTime(text);
    // Text that cannot be parsed is shown unchanged, whereas fmtAgo() gives an empty string for
    // it.
    if (!moment)
        return text;
    const QString date = formatFields(moment->date(), moment->time(), "yMMMd");
    if (!withTime)
        return date;
    return l10n::tr().fmtDateAtTime(date, formatFields(moment->date(), moment->time(), "Hm"));
}

QString fmtAgo(const QString& text, const QDateTime& now)
{
    const auto moment = parseIsoDateTime(text);
    if (!moment)
        return {};
    // Calendar days: a night with a clock change still counts as one day.
    const qint64 days = moment->date().daysTo(now.toLocalTime().date());
    const auto& tr = l10n::tr();
    // Dates in the future give a negative count and also read as today.
    if (days < 1)
        return tr.fmtToday();
    if (days == 1)
        return tr.fmtYesterday();
    if (days < 30)
        return tr.fmtDaysAgo(days);
    // Months are counted as 30 days and years as 365, rounded down: 59 days give 1 month, 364 give
    // 12 months and 400 give 1 year.
    if (days < 365)
        return tr.fmtMonthsAgo(days / 30);
    return tr.fmtYearsAgo(days / 365);
}

QString fmtGb(qint64 bytes)
{
    const double gb = static_cast<double>(bytes) / 1e9;
    // Units are decimal. 1,500,000,000 bytes give 1.5 gigabytes, 12,300,000,000 give 12 without a
    // decimal, and 850,000,000 give 850 megabytes.
    if (gb >= 1)
        return l10n::tr().fmtGigabytes(formatDecimal(gb, gb < 10 ? 1 : 0));
    return l10n::tr().fmtMegabytes(formatDecimal(static_cast<double>(bytes) / 1e6, 0));
}

QString fmtCount(qint64 value)
{
    // A formatter per language, kept per thread: making one costs far more than formatting with it.
    thread_local std::map<QString, icu::number::LocalizedNumberFormatter> formatters;
    const QString lang = l10n::tr().localeName();
    auto it = formatters.find(lang);
    if (it == formatters.end())
        it = formatters.emplace(lang, icu::number::NumberFormatter::withLocale(currentLocale())).first;
    UErrorCode status = U_ZERO_ERROR;
    // Grouping stays at the language's default here, unlike in formatDecimal().
    const icu::UnicodeString text = it->second.formatInt(value, status).toString(status);
    if (U_FAILURE(status))
        return QString::number(value);
    return fromIcu(text);
}

QString fmtDayShort(const QDateTime& value)
{
    // Uses the date and time as the value holds them, so a caller who wants local time must
    // convert first; the functions below do the same.
    return formatFields(value.date(), value.time(), "yMd");
}

QString fmtDayLong(const QDateTime& value)
{
    return formatFields(value.date(), value.time(), "yMMMMEEEEd");
}

QString fmtSkeleton(const QDateTime& value, const char* skeleton)
{
    return formatFields(value.date(), value.time(), skeleton);
}

QString fmtTime(const QDateTime& value)
{
    // "H" asks for the 24-hour clock in every language.
    return formatFields(value.date(), value.time(), "Hm");
}

}
