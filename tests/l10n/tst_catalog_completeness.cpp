/*
 * Sweeps the complete key table, whichever JSON file a key comes from, through the six language
 * catalogs. sampleArgs builds arguments from a key's parameter list, invoke renders the text, and
 * the slots look for blanks, leftover braces, lost text values and untranslated copies. Two
 * further tests tie related texts together: pairs of keys that must read alike, and an error
 * detail that must extend the plain one. Where a related key is absent from the table, those tests
 * skip instead of failing.
 */
#include "l10n/Catalog.h"

#include <QtTest>

using l10n::AppLocalizations;
using l10n::KeyInfo;
using l10n::KeyKind;

namespace {

// Order does not matter here; the loops ask each catalog for lang() or localeName().
const AppLocalizations kAll[] = {l10n::AppLocalizationsDe(), l10n::AppLocalizationsEn(), l10n::AppLocalizationsEs(),
                                 l10n::AppLocalizationsFr(), l10n::AppLocalizationsIt(), l10n::AppLocalizationsPt()};

// Compares names by content; nullptr means the key is not in the table, which the callers turn
// into a skip.
const KeyInfo* findKey(const char* name)
{
    for (const KeyInfo& k : l10n::allKeys())
        if (qstrcmp(k.name, name) == 0)
            return &k;
    return nullptr;
}

// Gives the same count to each integer parameter and a numbered marker to each text parameter.
QVariantList sampleArgs(const KeyInfo& key, qint64 count)
{
    QVariantList args;
    int i = 0;
    for (const auto& p : key.params) {
        if (p.isInt)
            args << count;
        else
            args << QStringLiteral("\u27E6p%1\u27E7").arg(i);
        // Advances for integers too, so the number in a marker is the parameter's index: an
        // integer followed by a text gives the count and ⟦p1⟧. The look-up in
        // everyKeyRendersInEveryLanguage depends on this numbering.
        ++i;
    }
    return args;
}

}

class TestCatalogCompleteness : public QObject {
    Q_OBJECT
private slots:
    // Every key renders in every language: no empty text, no placeholder left, every text value shown.
    void everyKeyRendersInEveryLanguage()
    {
        for (const KeyInfo& key : l10n::allKeys()) {
            for (const AppLocalizations& catalog : kAll) {
                // Covers zero, singular, a small plural, and numbers that need one and two
                // separators when grouped by thousands.
                for (qint64 count : {0, 1, 2, 1234, 1000000}) {
                    const QString text = key.invoke(catalog, sampleArgs(key, count));
                    const QString where = QString::fromLatin1(key.name) + u' ' + catalog.localeName();
                    QVERIFY2(!text.trimmed().isEmpty(), qPrintable(where));
                    QVERIFY2(!text.contains(u'{') && !text.contains(u'}'), qPrintable(where + u": "_qs + text));
                    // Blank and brace checks apply to all counts, but zero and singular forms may
                    // drop a value, and a Select text depends on which case the value hits.
                    if (key.kind == KeyKind::Select || count < 2)
                        continue;
                    for (int i = 0; i < int(key.params.size()); ++i)
                        if (!key.params[size_t(i)].isInt)
                            QVERIFY2(text.contains(QStringLiteral("\u27E6p%1\u27E7").arg(i)), qPrintable(where + u": "_qs + text));
                }
            }
        }
    }

    // A text identical to English in another language is a forgotten translation unless declared.
    void noForgottenTranslation()
    {
        const AppLocalizations en = l10n::AppLocalizationsEn();
        for (const KeyInfo& key : l10n::allKeys()) {
            if (key.kind == KeyKind::Select) // the other form repeats the value; the cases are tested by area
                continue;
            // Count 2 avoids the special forms for 0 and 1; both sides get identical arguments.
            const QString english = key.invoke(en, sampleArgs(key, 2));
            for (const AppLocalizations& catalog : kAll) {
                if (catalog.lang() == l10n::Lang::en)
                    continue;
                // Words that are rightly the same in both languages are listed per key in
                // sameAsEnglish.
                if (std::find(key.sameAsEnglish.begin(), key.sameAsEnglish.end(), catalog.lang()) != key.sameAsEnglish.end())
                    continue;
                QVERIFY2(key.invoke(catalog, sampleArgs(key, 2)) != english,
                         qPrintable(QString::fromLatin1(key.name) + u' ' + catalog.localeName()));
            }
        }
    }

    // Keys that name the same thing in two places read the same in every language.
    void pairsReadTheSame_data()
    {
        // The columns hold key names, not texts, so a row can be set up even when a key is
        // missing.
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::newRow("backup page title") << QByteArray("homeBackupPageTitle") << QByteArray("homeNavBackup");
        QTest::newRow("library page title") << QByteArray("homeLibraryPageTitle") << QByteArray("homeNavLibrary");
        QTest::newRow("messages category") << QByteArray("homeCatMessages") << QByteArray("reportCatMessages");
        QTest::newRow("tool problem") << QByteArray("homeSnapshotToolProblem") << QByteArray("deviceToolMissingTitle");
        QTest::newRow("pair problem") << QByteArray("homeSnapshotPairProblem") << QByteArray("deviceUnreadableTitle");
        QTest::newRow("pair detail") << QByteArray("homeSnapshotPairDetail") << QByteArray("deviceUnreadableDetail");
    }

    void pairsReadTheSame()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        const KeyInfo* ka = findKey(a.constData());
        const KeyInfo* kb = findKey(b.constData());
        if (!ka || !kb)
            QSKIP("pair not in the catalog yet");
        // The empty argument list fits because these keys take no parameters.
        for (const AppLocalizations& catalog : kAll)
            QCOMPARE(ka->invoke(catalog, {}), kb->invoke(catalog, {}));
    }

    // The unreadable-device detail with an error is the plain detail, a blank line and the error.
    void unreadableDetailWithError()
    {
        if (!findKey("deviceUnreadableDetailWithError"))
            QSKIP("device texts not in the catalog yet");
        for (const AppLocalizations& catalog : kAll) {
            const QString text = catalog.deviceUnreadableDetailWithError(u"E42"_qs);
            // Compares against the catalog's own plain text, so changing one of the two
            // translations alone is noticed.
            QVERIFY(text.startsWith(catalog.deviceUnreadableDetail() + u"\n\n"_qs));
            QVERIFY(text.endsWith(u"E42"_qs));
        }
    }
};

// Runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestCatalogCompleteness)
#include "tst_catalog_completeness.moc"
