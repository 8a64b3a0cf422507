/*
 * Turns a catalog message and its arguments into text. A plural or select key first has one
 * template picked from its forms, with pluralCategory giving the language's rule, and fill then
 * puts the arguments in. Integers reach fill already as text, through grouped where separators are
 * wanted.
 */
#include "l10n/MessageFormat.h"

#include <unicode/unumberformatter.h>

#include <memory>

namespace l10n::detail {

QString fill(QStringView tmpl, std::initializer_list<Arg> args)
{
    QString out;
    out.reserve(tmpl.size() + 32);
    qsizetype i = 0;
    while (i < tmpl.size()) {
        const qsizetype open = tmpl.indexOf(u'{', i);
        if (open < 0) {
            out += tmpl.mid(i);
            break;
        }
        const qsizetype close = tmpl.indexOf(u'}', open + 1);
        if (close < 0) {
            out += tmpl.mid(i);
            break;
        }
        out += tmpl.mid(i, open - i);
        const QStringView name = tmpl.mid(open + 1, close - open - 1);
        const Arg* found = nullptr;
        for (const Arg& a : args)
            if (a.name == name)
                found = &a;
        // An unknown name stays in the text with its braces.
        if (found)
            out += found->value;
        else
            out += tmpl.mid(open, close - open + 1);
        i = close + 1;
    }
    return out;
}

QStringView pluralCategory(Lang lang, qint64 count)
{
    switch (lang) {
    case Lang::de:
    case Lang::en:
    case Lang::it:
        return count == 1 ? u"one" : u"other";
    case Lang::es:
        if (count == 1)
            return u"one";
        // Zero is divisible by a million too, hence the first test: 0 gives "other", 2000000 gives
        // "many".
        return count != 0 && count % 1000000 == 0 ? u"many" : u"other";
    case Lang::fr:
    case Lang::pt:
        if (count == 0 || count == 1)
            return u"one";
        return count % 1000000 == 0 ? u"many" : u"other";
    }
    return u"other";
}

const char16_t* plural(Lang lang, qint64 count, const PluralForms& forms)
{
    if (count == 0 && forms.zero)
        return forms.zero;
    if (count == 1 && forms.one)
        return forms.one;
    // French and Portuguese also get here with 0 when there is no zero form. "many" has no form of
    // its own and falls through to other.
    if (pluralCategory(lang, count) == u"one" && forms.one)
        return forms.one;
    return forms.other;
}

const char16_t* select(const SelectForms& forms, const QString& value)
{
    for (const SelectCase& c : forms.cases)
        if (value == QStringView(c.key))
            return c.text;
    return forms.other;
}

QString grouped(Lang lang, qint64 value)
{
    // Indexed by the Lang value, so the order must match that enum.
    static const char* const codes[] = {"de", "en", "es", "fr", "it", "pt"};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UNumberFormatter, decltype(&unumf_close)> formatter(
        unumf_openForSkeletonAndLocale(u"", 0, codes[static_cast<int>(lang)], &status), &unumf_close);
    std::unique_ptr<UFormattedNumber, decltype(&unumf_closeResult)> result(unumf_openResult(&status),
                                                                           &unumf_closeResult);
    // ICU calls do nothing once status holds an error, so one check covers both opens; the
    // fallback is plain digits.
    if (U_FAILURE(status))
        return QString::number(value);
    unumf_formatInt(formatter.get(), value, result.get(), &status);
    // Room to spare: a qint64 has at most 19 digits, 6 separators and a sign.
    UChar buffer[64];
    const int32_t length = unumf_resultToString(result.get(), buffer, 64, &status);
    if (U_FAILURE(status))
        return QString::number(value);
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

}
