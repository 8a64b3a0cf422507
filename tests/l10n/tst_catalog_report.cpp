// Texts of the report explorer, its exports and the photo library, in all six languages.
#include "l10n/Catalog.h"

#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <array>
#include <vector>

using l10n::KeyInfo;
using l10n::KeyKind;

namespace {

// The position in this list is also the index into the counts of coversTheThreeAreas(), so order
// matters: report 0, export 1, photos 2.
const QStringList kOwnFiles = {u"report.json"_qs, u"export.json"_qs, u"photos.json"_qs};

// Built on the first call and kept for the whole run, so the references that catalog() hands out
// stay valid.
const std::array<l10n::AppLocalizations, 6>& catalogs()
{
    static const std::array<l10n::AppLocalizations, 6> all = {
        l10n::AppLocalizationsDe(), l10n::AppLocalizationsEn(), l10n::AppLocalizationsEs(),
        l10n::AppLocalizationsFr(), l10n::AppLocalizationsIt(), l10n::AppLocalizationsPt()};
    return all;
}

const l10n::AppLocalizations& catalog(const QString& code)
{
    for (const auto& c : catalogs())
        if (c.localeName() == code) return c;
    // An unknown code is a mistake in the test data; qFatal() ends the program, which is why no
    // return follows.
    qFatal("no catalog %s", qPrintable(code));
}

// Keeps the addresses of the elements, so allKeys() has to hand out a collection that outlives
// this call.
std::vector<const KeyInfo*> ownKeys()
{
    std::vector<const KeyInfo*> keys;
    for (const KeyInfo& k : l10n::allKeys())
        if (kOwnFiles.contains(QString::fromUtf8(k.file))) keys.push_back(&k);
    return keys;
}

// Searches all keys, not just those of the three files, and gives null for an unknown name.
// Callers check for null before using the result.
const KeyInfo* findKey(const QString& name)
{
    for (const KeyInfo& k : l10n::allKeys())
        if (name == QLatin1String(k.name)) return &k;
    return nullptr;
}

// A parameter named x becomes ⟨x⟩. The marks set it apart from the translation's own words, and it
// holds no "{" that would pass for an unfilled placeholder.
QString sampleText(const l10n::KeyParam& p) { return u"⟨"_qs + QString::fromUtf8(p.name) + u"⟩"_qs; }

// Arguments follow the order of key.params. Every integer parameter gets the same number: with 2,
// a text parameter x and an integer n give ⟨x⟩, 2.
QVariantList sampleArgs(const KeyInfo& key, qint64 number)
{
    QVariantList args;
    for (const auto& p : key.params)
        args << (p.isInt ? QVariant(number) : QVariant(sampleText(p)));
    return args;
}

// The key's outputs: one per select word plus an unknown word, else one per count.
QStringList renderings(const KeyInfo& key, const l10n::AppLocalizations& cat, const QList<qint64>& counts)
{
    QStringList out;
    // A select key is invoked with the word as its single argument, and the counts are ignored.
    if (key.kind == KeyKind::Select) {
        QStringList words;
        for (const char* c : key.selectCases) words << QString::fromUtf8(c);
        // Reaches the "other" form, provided no key lists this word as a case.
        words << u"unlisted"_qs;
        for (const auto& w : words) out << key.invoke(cat, {w});
        return out;
    }
    for (qint64 n : counts) out << key.invoke(cat, sampleArgs(key, n));
    return out;
}

// Drops a separator only between two digits, so 1.000.000 becomes 1000000 while a full stop after
// a number stays. The digits are looked at but not consumed, so one digit can border two
// separators.
QString withoutGrouping(QString s)
{
    return s.remove(QRegularExpression(u"(?<=\\d)[.,\u00A0\u202F](?=\\d)"_qs));
}

}

class TestCatalogReport : public QObject {
    Q_OBJECT
private slots:
    void coversTheThreeAreas()
    {
        int perFile[3] = {0, 0, 0};
        // indexOf() cannot give -1 here, because ownKeys() lets through only files from the same
        // list.
        for (const KeyInfo* k : ownKeys()) ++perFile[kOwnFiles.indexOf(QString::fromUtf8(k->file))];
        // Exact totals: adding or removing a key in one of the files means changing its number
        // here.
        QCOMPARE(perFile[0], 75);
        QCOMPARE(perFile[1], 47);
        QCOMPARE(perFile[2], 31);
    }

    void everyTextIsCompleteInEveryLanguage()
    {
        QStringList problems;
        for (const KeyInfo* key : ownKeys()) {
            for (const auto& cat : catalogs()) {
                const QString where = QString::fromUtf8(key->name) + u" ["_qs + cat.localeName() + u"]"_qs;
                for (const QString& text : renderings(*key, cat, {0, 1, 2, 1234, 1000000})) {
                    if (text.isEmpty()) problems << where + u": empty"_qs;
                    // Any "{" counts as an unfilled placeholder, so a text that wants a literal
                    // brace would fail.
                    if (text.contains(u'{')) problems << where + u": unfilled: "_qs + text;
                }
                // A select form may replace its word entirely, as "photos" does for image, so the
                // word need not show up in the text.
                if (key->kind == KeyKind::Select || key->params.empty()) continue;
                // The "other" form carries every parameter.
                for (qint64 n : {2, 1234}) {
                    const QString text = key->invoke(cat, sampleArgs(*key, n));
                    for (const auto& p : key->params) {
                        // Numbers are compared without separators: 1.234 in German and 1,234 in
                        // English both have to contain 1234.
                        const bool present = p.isInt ? withoutGrouping(text).contains(QString::number(n))
                                                     : text.contains(sampleText(p));
                        if (!present) problems << where + u": lacks "_qs + QString::fromUtf8(p.name) + u": "_qs + text;
                    }
                }
            }
        }
        // Problems are collected and reported together, so one run lists every faulty key and
        // language instead of stopping at the first.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void everyLanguageIsTranslatedUnlessDeclared()
    {
        const auto& english = catalog(u"en"_qs);
        QStringList problems;
        for (const KeyInfo* key : ownKeys()) {
            // Joining all renderings compares a select key as a whole: one differing form is
            // enough to count as translated. Keys with a count are compared by their text for 2
            // only.
            const QString inEnglish = renderings(*key, english, {2}).join(u'|');
            for (const auto& cat : catalogs()) {
                if (cat.lang() == l10n::Lang::en) continue;
                const bool declared = std::find(key->sameAsEnglish.begin(), key->sameAsEnglish.end(), cat.lang())
                                      != key->sameAsEnglish.end();
                const bool same = renderings(*key, cat, {2}).join(u'|') == inEnglish;
                // Fails in both directions: a text equal to English needs its language in
                // sameAsEnglish, and an entry there must go once the text differs.
                if (same != declared)
                    problems << QString::fromUtf8(key->name) + u" ["_qs + cat.localeName() + u"]: "_qs
                                    + (same ? u"same as English"_qs : u"declared same as English but differs"_qs);
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void fixedTexts_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("expected");
        // The first argument is part of the row name, which keeps rows of the same key and
        // language apart, for example "reportFilterKind de foo".
        auto row = [](const char* lang, const char* key, QVariantList args, const QString& expected) {
            QTest::addRow("%s %s %s", key, lang, qPrintable(args.isEmpty() ? QString() : args.first().toString()))
                << QString::fromUtf8(lang) << QString::fromUtf8(key) << args << expected;
        };
        // Explorer
        row("fr", "reportSearchHint", {u"whatsapp"_qs}, u"Rechercher dans whatsapp…"_qs);
        row("it", "reportSearchHint", {u"calendar"_qs}, u"Cerca nel calendario…"_qs);
        // A word without a case of its own gives the general hint and does not appear in it.
        row("de", "reportSearchHint", {u"xyz"_qs}, u"Suchen…"_qs);
        row("en", "reportSearchHint", {u"Photos"_qs}, u"Search…"_qs);
        row("en", "reportFilterKind", {u"image"_qs}, u"photos"_qs);
        row("pt", "reportFilterKind", {u"audio"_qs}, u"áudios"_qs);
        row("es", "reportFilterKind", {u"video"_qs}, u"vídeos"_qs);
        row("de", "reportFilterKind", {u"foo"_qs}, u"foo"_qs);
        // The value looks like the placeholder it fills and must come out unchanged, not be filled
        // again.
        row("fr", "reportFilterKind", {u"{kind}"_qs}, u"{kind}"_qs);
        row("en", "reportListTruncated", {5000, 12345},
            u"Showing the first 5,000 of 12,345 items. Narrow it down with search or dates."_qs);
        row("en", "reportFilterRange", {u"1 Mar"_qs, u"9 Mar"_qs}, u"from 1 Mar to 9 Mar"_qs);
        row("de", "reportGroupParticipants", {1}, u"Gruppe · 1 Teilnehmer"_qs);
        // Spanish leaves four-digit numbers without a separator; German writes 1.234 in the next
        // row.
        row("es", "reportGroupParticipants", {1234}, u"Grupo · 1234 participantes"_qs);
        row("de", "reportItemCount", {1234}, u"1.234 Einträge"_qs);
        // Portuguese puts 0 in the singular, as French does for photosMissingNotice below.
        row("pt", "reportConversationCount", {0}, u"0 conversa"_qs);
        row("fr", "reportMessageCount", {1000000}, u"1\u202F000\u202F000 messages"_qs);
        row("it", "reportMessageCount", {1}, u"1 messaggio"_qs);
        // Photo library
        row("en", "photosFilterAll", {12345}, u"All 12,345"_qs);
        row("de", "photosMissingNotice", {1},
            u"1 Element ist nicht in der Sicherung: Mit iCloud-Fotos kopiert das iPhone die Originale oft nicht auf "
            u"den Computer. Die Infos dazu (Datum, Größe, Ort) kannst du trotzdem ansehen."_qs);
        row("fr", "photosMissingNotice", {0},
            u"0 élément n'est pas dans la sauvegarde : avec Photos iCloud, l'iPhone ne copie souvent pas les "
            u"originaux sur l'ordinateur. Leurs informations (date, taille, lieu) restent consultables."_qs);
        row("en", "photosExportShown", {1}, u"Export these 1"_qs);
        row("es", "photosExportAbsent", {1234}, u"1234 no están en la copia de seguridad"_qs);
        row("pt", "photosExportDone", {1}, u"1 arquivo exportado"_qs);
        row("en", "photosExportFailed", {1234}, u"1,234 failed"_qs);
        row("it", "photosExportFolder", {u"Marta"_qs}, u"Foto - Marta"_qs);
        // Exports
        row("en", "reportPdfTitle", {u"Calls"_qs, 1}, u"Calls — 1 entry"_qs);
        row("de", "reportPdfTitle", {u"Anrufe"_qs, 1}, u"Anrufe – 1 Einträge"_qs);
        row("fr", "reportPdfTitle", {u"Appels"_qs, 1234}, u"Appels — 1234 entrées"_qs);
        // No separator here, although photosExportFailed gives 1,234 in the same language:
        // grouping depends on the key, not on the language alone.
        row("en", "reportMediaFailed", {1234}, u"1234 failed"_qs);
        row("fr", "reportMediaExported", {1234}, u"1\u202F234 médias exportés"_qs);
        row("de", "reportMediaFolderAll", {u"SMS"_qs}, u"SMS - Medien"_qs);
        row("es", "reportMediaFolderConvo", {u"WhatsApp"_qs, u"Ana"_qs}, u"WhatsApp - Ana - multimedia"_qs);
        row("pt", "reportCaptureFileNameDay", {u"Ana"_qs, u"2024-03-01"_qs}, u"Conversa Ana - 2024-03-01"_qs);
        row("de", "reportCaptureFileName", {u"Anna"_qs}, u"Chat Anna"_qs);
        // Written without accents because these words go into file names;
        // fileNameWordsAreLowerCaseAscii() holds every language to that.
        row("fr", "reportFileWordSent", {}, u"envoye"_qs);
        row("fr", "reportFileWordReceived", {}, u"recu"_qs);
        row("pt", "reportFileWordMedia", {}, u"midia"_qs);
        row("de", "reportFileWordVoice", {}, u"sprachnachricht"_qs);
        row("it", "reportFileNoDate", {}, u"senza-data"_qs);
    }

    void fixedTexts()
    {
        QFETCH(QString, lang);
        QFETCH(QString, key);
        QFETCH(QVariantList, args);
        QFETCH(QString, expected);
        const KeyInfo* info = findKey(key);
        // QVERIFY2 leaves the function on failure, so a mistyped key name is reported instead of
        // dereferencing null.
        QVERIFY2(info, qPrintable(key));
        QCOMPARE(info->invoke(catalog(lang), args), expected);
    }

    void fileNameWordsAreLowerCaseAscii()
    {
        // Groups of a-z joined by single hyphens: "senza-data" passes, while "reçu", a space or a
        // leading hyphen fails.
        static const QRegularExpression word(u"^[a-z]+(-[a-z]+)*$"_qs);
        for (const char* name : {"reportFileWordSent", "reportFileWordReceived", "reportFileWordPhoto",
                                 "reportFileWordVideo", "reportFileWordVoice", "reportFileWordFile",
                                 "reportFileWordMedia", "reportFileNoDate"}) {
            const KeyInfo* key = findKey(QString::fromUtf8(name));
            QVERIFY2(key, name);
            for (const auto& cat : catalogs()) {
                const QString text = key->invoke(cat, {});
                QVERIFY2(word.match(text).hasMatch(), qPrintable(text));
            }
        }
    }

    void fileAndFolderNamesHoldNoReservedCharacter()
    {
        static const QRegularExpression reserved(u"[/\\\\:*?\"<>|]"_qs);
        for (const char* name : {"photosExportFolder", "reportMediaFolderAll", "reportMediaFolderConvo",
                                 "reportCaptureFileName", "reportCaptureFileNameDay"}) {
            const KeyInfo* key = findKey(QString::fromUtf8(name));
            QVERIFY2(key, name);
            for (const auto& cat : catalogs()) {
                // The marks around the sample values are not the ASCII < and >, so a match can
                // only come from the translated text itself.
                const QString text = key->invoke(cat, sampleArgs(*key, 2));
                QVERIFY2(!reserved.match(text).hasMatch(), qPrintable(text));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestCatalogReport)
#include "tst_catalog_report.moc"
