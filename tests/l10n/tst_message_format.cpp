/*
 * Checks the building blocks of messages: filling placeholders, choosing plural and select forms
 * and grouping digits, then finding a catalog for a locale. Choosing a form and filling it are
 * separate steps, so the plural tests expect texts that still contain {count}. The plural rules
 * are checked twice, against hand-written rows and against ICU. No test here sets a current
 * language, and the last one relies on that when it expects French from the start.
 */
#include "l10n/Catalog.h"
#include "l10n/MessageFormat.h"

#include <QtTest>

#include <unicode/upluralrules.h>

using l10n::Lang;
using namespace l10n::detail;

// Lets Lang travel through QVariant, which the Lang columns and QFETCH need. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(l10n::Lang)

namespace {

// The forms are zero, one and other, in that order. A null form is one the message lacks, and the
// count then falls through to a form that exists.
constexpr PluralForms withZero{u"none", u"one {count}", u"{count} others"};
constexpr PluralForms withoutZero{nullptr, u"one {count}", u"{count} others"};
constexpr PluralForms onlyOther{nullptr, nullptr, u"{count} others"};

const char* code(Lang lang)
{
    // Indexed by the numeric value of Lang, so the order must match the enum, and a new language
    // needs its entry at the same place.
    static const char* const codes[] = {"de", "en", "es", "fr", "it", "pt"};
    return codes[static_cast<int>(lang)];
}

}

class TestMessageFormat : public QObject {
    Q_OBJECT
private slots:
    void fillIsSinglePass()
    {
        // Values that look like placeholders stay as they are.
        QCOMPARE(fill(u"{a} and {b}", {{u"a", u"Bob %1 {b}"_qs}, {u"b", u"%2"_qs}}), u"Bob %1 {b} and %2"_qs);
        // Placeholders may repeat and come in another order than the values.
        QCOMPARE(fill(u"{b}{a}{b}", {{u"a", u"x"_qs}, {u"b", u"y"_qs}}), u"yxy"_qs);
        QCOMPARE(fill(u"no params", {}), u"no params"_qs);
        // A name without a value stays in the text, braces included, instead of vanishing.
        QCOMPARE(fill(u"{unknown} left", {{u"a", u"x"_qs}}), u"{unknown} left"_qs);
    }

    void pluralSelection_data()
    {
        QTest::addColumn<Lang>("lang");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("zeroForm");
        QTest::addColumn<QString>("noZeroForm");
        QTest::addColumn<QString>("singleForm");
        // An explicit zero form wins in every language. Without one, English counts 0 as "other",
        // and with only "other" given nothing else can be chosen.
        QTest::newRow("en 0") << Lang::en << qint64(0) << u"none"_qs << u"{count} others"_qs << u"{count} others"_qs;
        QTest::newRow("en 1") << Lang::en << qint64(1) << u"one {count}"_qs << u"one {count}"_qs << u"{count} others"_qs;
        QTest::newRow("en 2") << Lang::en << qint64(2) << u"{count} others"_qs << u"{count} others"_qs << u"{count} others"_qs;
        QTest::newRow("en 1e6") << Lang::en << qint64(1000000) << u"{count} others"_qs << u"{count} others"_qs << u"{count} others"_qs;
        // French counts 0 as "one", so only the table with a zero form avoids the singular;
        // Portuguese behaves the same below.
        QTest::newRow("fr 0") << Lang::fr << qint64(0) << u"none"_qs << u"one {count}"_qs << u"{count} others"_qs;
        QTest::newRow("fr 1") << Lang::fr << qint64(1) << u"one {count}"_qs << u"one {count}"_qs << u"{count} others"_qs;
        QTest::newRow("fr 2") << Lang::fr << qint64(2) << u"{count} others"_qs << u"{count} others"_qs << u"{count} others"_qs;
        // French has a category "many" for a full million, but these tables hold no such form, so
        // "other" is expected.
        QTest::newRow("fr 1e6") << Lang::fr << qint64(1000000) << u"{count} others"_qs << u"{count} others"_qs << u"{count} others"_qs;
        QTest::newRow("pt 0") << Lang::pt << qint64(0) << u"none"_qs << u"one {count}"_qs << u"{count} others"_qs;
        QTest::newRow("es 0") << Lang::es << qint64(0) << u"none"_qs << u"{count} others"_qs << u"{count} others"_qs;
        QTest::newRow("de 1") << Lang::de << qint64(1) << u"one {count}"_qs << u"one {count}"_qs << u"{count} others"_qs;
    }

    void pluralSelection()
    {
        QFETCH(Lang, lang);
        QFETCH(qint64, count);
        QFETCH(QString, zeroForm);
        QFETCH(QString, noZeroForm);
        QFETCH(QString, singleForm);
        // No length is passed, so the chosen text has to end with a null character.
        QCOMPARE(QString::fromUtf16(plural(lang, count, withZero)), zeroForm);
        QCOMPARE(QString::fromUtf16(plural(lang, count, withoutZero)), noZeroForm);
        QCOMPARE(QString::fromUtf16(plural(lang, count, onlyOther)), singleForm);
    }

    // The hand-written categories agree with ICU's CLDR rules for every non-negative integer tried.
    void categoriesAgreeWithIcu()
    {
        for (Lang lang : {Lang::de, Lang::en, Lang::es, Lang::fr, Lang::it, Lang::pt}) {
            UErrorCode status = U_ZERO_ERROR;
            UPluralRules* rules = uplrules_open(code(lang), &status);
            QVERIFY(U_SUCCESS(status));
            // Besides small numbers the list has full millions and their neighbours, where "many"
            // begins and ends: 1000000 against 999999 and 1000001.
            for (qint64 n : {0, 1, 2, 3, 5, 11, 21, 100, 101, 999999, 1000000, 1000001, 2000000, 3000000, 123456789}) {
                UChar buf[16];
                const int32_t len = uplrules_select(rules, static_cast<double>(n), buf, 16, &status);
                // The length comes from ICU, so no terminator is needed. The cast works because
                // UChar and QChar are both 16-bit UTF-16 units, and 16 of them hold any category
                // name.
                QString icu = QString(reinterpret_cast<const QChar*>(buf), len);
                const QString ours = pluralCategory(lang, n).toString();
                // Italian's "many" in newer CLDR data maps to "other": no message has a "many" form.
                if (icu == u"many" && ours == u"other")
                    icu = u"other"_qs;
                // Older ICU data has no "many" and says "other" for a French million, so that one
                // pair passes. Any other difference, such as "one" against "other", fails.
                QVERIFY2(ours == icu || (ours == u"many" && icu == u"other"),
                         qPrintable(QString::fromLatin1(code(lang)) + u' ' + QString::number(n) + u' ' + ours + u'/' + icu));
            }
            // uplrules_open() hands ownership to the caller, so each language's rules are closed
            // before the next are opened.
            uplrules_close(rules);
        }
    }

    void selectFallsBackToOther()
    {
        static constexpr SelectCase cases[] = {{u"image", u"photos"}, {u"video", u"videos"}};
        const SelectForms forms{cases, u"{kind}"};
        QCOMPARE(QString::fromUtf16(select(forms, u"image"_qs)), u"photos"_qs);
        QCOMPARE(QString::fromUtf16(select(forms, u"video"_qs)), u"videos"_qs);
        // Two steps: "sticker" has no case, so select() gives "{kind}", and fill() then puts the
        // word itself in its place.
        QCOMPARE(fill(select(forms, u"sticker"_qs), {{u"kind", u"sticker"_qs}}), u"sticker"_qs);
        // Case matters: "IMAGE" does not match "image" and gets the "other" form.
        QCOMPARE(QString::fromUtf16(select(forms, u"IMAGE"_qs)), u"{kind}"_qs);
    }

    void groupedNumbers_data()
    {
        QTest::addColumn<Lang>("lang");
        QTest::addColumn<QString>("n1234");
        QTest::addColumn<QString>("n12345");
        QTest::addColumn<QString>("n1000000");
        QTest::newRow("de") << Lang::de << u"1.234"_qs << u"12.345"_qs << u"1.000.000"_qs;
        QTest::newRow("en") << Lang::en << u"1,234"_qs << u"12,345"_qs << u"1,000,000"_qs;
        // Spanish starts grouping at five digits: 1234 stays whole, 12345 becomes 12.345.
        QTest::newRow("es") << Lang::es << u"1234"_qs << u"12.345"_qs << u"1.000.000"_qs;
        // The French separator is the narrow no-break space U+202F, not an ordinary space.
        QTest::newRow("fr") << Lang::fr << u"1\u202F234"_qs << u"12\u202F345"_qs << u"1\u202F000\u202F000"_qs;
        QTest::newRow("it") << Lang::it << u"1.234"_qs << u"12.345"_qs << u"1.000.000"_qs;
        QTest::newRow("pt") << Lang::pt << u"1.234"_qs << u"12.345"_qs << u"1.000.000"_qs;
    }

    void groupedNumbers()
    {
        QFETCH(Lang, lang);
        QFETCH(QString, n1234);
        QFETCH(QString, n12345);
        QFETCH(QString, n1000000);
        QCOMPARE(grouped(lang, 1234), n1234);
        QCOMPARE(grouped(lang, 12345), n12345);
        QCOMPARE(grouped(lang, 1000000), n1000000);
        QCOMPARE(grouped(lang, 7), u"7"_qs);
    }

    void lookupByLanguageCode_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // The region plays no part: Portugal and Brazil share one catalog.
        QTest::newRow("pt_PT") << u"pt_PT"_qs << u"pt"_qs;
        QTest::newRow("pt_BR") << u"pt_BR"_qs << u"pt"_qs;
        QTest::newRow("pt") << u"pt"_qs << u"pt"_qs;
        QTest::newRow("en_US") << u"en_US"_qs << u"en"_qs;
        QTest::newRow("en_GB") << u"en_GB"_qs << u"en"_qs;
        QTest::newRow("de_CH") << u"de_CH"_qs << u"de"_qs;
        QTest::newRow("it_CH") << u"it_CH"_qs << u"it"_qs;
    }

    void lookupByLanguageCode()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(l10n::lookupAppLocalizations(QLocale(locale)).localeName(), expected);
    }

    void lookupRefusesOtherLanguages()
    {
        try {
            l10n::lookupAppLocalizations(QLocale(u"nl_NL"_qs));
            // Reached only if the lookup returns instead of throwing; the expected path is the
            // catch block.
            QFAIL("Dutch was accepted");
        } catch (const l10n::UnsupportedLocale& e) {
            const QString what = QString::fromUtf8(e.what());
            // Only the start of the message is fixed, so the text after this sentence may change
            // freely.
            QVERIFY(what.startsWith(u"AppLocalizations.delegate failed to load unsupported locale \"nl_NL\"."_qs));
        }
    }

    void delegateSupports()
    {
        QVERIFY(l10n::delegate.isSupported(QLocale(u"it_CH"_qs)));
        QVERIFY(!l10n::delegate.isSupported(QLocale(u"ru_RU"_qs)));
        QVERIFY(!l10n::delegate.shouldReload(l10n::delegate));
    }

    void currentCatalogStartsFrench()
    {
        QCOMPARE(l10n::tr().localeName(), u"fr"_qs);
        QCOMPARE(l10n::tr().homeNavBackup(), l10n::AppLocalizationsFr().homeNavBackup());
        // Plain keys hand out the same text object every time.
        QCOMPARE(&l10n::tr().homeNavBackup(), &l10n::AppLocalizationsFr().homeNavBackup());
    }
};

QTEST_GUILESS_MAIN(TestMessageFormat)
#include "tst_message_format.moc"
