// Device, settings, backup workflow and home screen texts, checked in all six languages.
#include "l10n/Catalog.h"
#include "l10n/MessageFormat.h"

#include <QtTest>

#include <algorithm>
#include <array>
#include <vector>

using l10n::AppLocalizations;
using l10n::KeyInfo;
using l10n::KeyKind;
using l10n::Lang;

// Needed for the "lang" columns below, which hand a Lang from the data slots to QFETCH.
Q_DECLARE_METATYPE(l10n::Lang)

namespace {

// The catalog files this test answers for; everyKeyIsComplete_data compares them with
// KeyInfo::file, so the names must match exactly.
const QStringList kFiles = {u"device.json"_qs, u"backup.json"_qs, u"settings.json"_qs, u"home.json"_qs};
// Drives the language loops. A language missing here would go unchecked even if catalog() knew it.
constexpr std::array<Lang, 6> kLangs = {Lang::de, Lang::en, Lang::es, Lang::fr, Lang::it, Lang::pt};

// Maps by enumerator, so the numeric values of Lang do not matter. It returns by value, which is
// why the slots keep the result in a local while they use it.
AppLocalizations catalog(Lang lang)
{
    // There is no default branch, so compilers that warn about unhandled enumerators can point
    // here when Lang grows.
    switch (lang) {
    case Lang::de: return l10n::AppLocalizationsDe();
    case Lang::en: return l10n::AppLocalizationsEn();
    case Lang::es: return l10n::AppLocalizationsEs();
    case Lang::fr: return l10n::AppLocalizationsFr();
    case Lang::it: return l10n::AppLocalizationsIt();
    case Lang::pt: return l10n::AppLocalizationsPt();
    }
    // Reached only for a value outside the enumerators above; it falls back to English.
    return l10n::AppLocalizationsEn();
}

// Returns the first key with this name, or nullptr. everyKeyIsComplete relies on a hit,
// pairedKeysReadTheSame checks for a miss.
const KeyInfo* findKey(const char* name)
{
    for (const KeyInfo& k : l10n::allKeys())
        if (qstrcmp(k.name, name) == 0) return &k;
    return nullptr;
}

// Distinct values per parameter, none of which can be mistaken for text of the catalog.
QString sample(const l10n::KeyParam& p) { return u"\u27E6"_qs + QString::fromLatin1(p.name) + u"\u27E7"_qs; }

QVariantList sampleArgs(const KeyInfo& key, qint64 number)
{
    QVariantList args;
    // Both branches are wrapped in QVariant because the conditional operator needs one common
    // type. All integers of a key get the same number.
    for (const auto& p : key.params) args << (p.isInt ? QVariant(number) : QVariant(sample(p)));
    return args;
}

// Follows the parameter's grouped flag, so one count can be expected in two shapes within a text:
// in German 1.234 for a grouped parameter and 1234 for a plain one.
QString formatted(Lang lang, const l10n::KeyParam& p, qint64 n)
{
    return p.grouped ? l10n::detail::grouped(lang, n) : QString::number(n);
}

}

// Two kinds of test work together: generic ones that walk the key table through KeyInfo::invoke,
// and specific ones that call the catalog methods directly to pin wording, units and the order of
// parameters.
class TestCatalogDeviceHome : public QObject {
    Q_OBJECT
private slots:
    // Makes one row per key, so a failure names the key and the remaining keys still run.
    void everyKeyIsComplete_data()
    {
        QTest::addColumn<QByteArray>("key");
        int rows = 0;
        for (const KeyInfo& k : l10n::allKeys()) {
            if (!kFiles.contains(QString::fromLatin1(k.file))) continue;
            QTest::newRow(k.name) << QByteArray(k.name);
            ++rows;
        }
        // Without this, a renamed catalog file would match nothing and the test would check no key
        // at all.
        QVERIFY(rows > 0);
    }

    void everyKeyIsComplete()
    {
        QFETCH(QByteArray, key);
        // The name was taken from allKeys() by the data slot, so the look-up finds it and the
        // pointer can be dereferenced.
        const KeyInfo& info = *findKey(key.constData());
        // "Other" forms: 2 for plain counts, 1234 for grouped ones; then the edge counts.
        const qint64 otherCount = std::any_of(info.params.begin(), info.params.end(),
                                              [](const auto& p) { return p.grouped; }) ? 1234 : 2;
        // The reference for the copy check at the end, rendered with the same count as the
        // translations.
        const QString english = info.invoke(l10n::AppLocalizationsEn(), sampleArgs(info, otherCount));
        for (Lang lang : kLangs) {
            const AppLocalizations cat = catalog(lang);
            const QString code = cat.localeName();
            // The edge counts are only tested for blanks and braces, since their wording may leave
            // the number out. The casts give the braced list a single element type.
            for (qint64 n : {otherCount, qint64(0), qint64(1), qint64(-105)}) {
                const QString text = info.invoke(cat, sampleArgs(info, n));
                QVERIFY2(!text.trimmed().isEmpty(), qPrintable(code));
                QVERIFY2(!text.contains(u'{') && !text.contains(u'}'), qPrintable(code + u": "_qs + text));
            }
            const QString other = info.invoke(cat, sampleArgs(info, otherCount));
            // The "other" form has to show each parameter, integers in the format of the language
            // and texts as their marker.
            for (const auto& p : info.params) {
                const QString value = p.isInt ? formatted(lang, p, otherCount) : sample(p);
                QVERIFY2(other.contains(value), qPrintable(code + u": "_qs + value + u" missing in "_qs + other));
            }
            // English takes part in the checks above but cannot be compared with itself.
            if (lang == Lang::en) continue;
            const bool declared = std::find(info.sameAsEnglish.begin(), info.sameAsEnglish.end(), lang)
                                  != info.sameAsEnglish.end();
            // Works in both directions: an undeclared copy of English fails, and so does a
            // declaration in sameAsEnglish that no longer holds because the text has since been
            // translated. Changing a translation can therefore mean editing the declaration too.
            QVERIFY2((other == english) == declared,
                     qPrintable(code + (declared ? u" declared same as English but reads "_qs
                                                 : u" copies English: "_qs) + other));
        }
    }

    // Calls the methods directly with numbers that would give away grouping or a lost sign.
    void integersArePlainDigits()
    {
        // Tool exit codes come through unchanged, negative ones with their minus sign.
        for (Lang lang : kLangs) {
            const AppLocalizations cat = catalog(lang);
            QVERIFY2(cat.backupFailed(-105).contains(u"-105"_qs), qPrintable(cat.backupFailed(-105)));
            // A grouped 12.345 does not contain the substring 12345, so a separator makes this
            // fail.
            QVERIFY2(cat.backupRestoreFailed(12345).contains(u"12345"_qs), qPrintable(cat.backupRestoreFailed(12345)));
            // 1000 is the smallest number that grouping by thousands would change.
            QVERIFY2(cat.homePercent(1000).contains(u"1000"_qs), qPrintable(cat.homePercent(1000)));
        }
    }

    // The texts are rendered here, while the rows are built; fixedTexts only compares two finished
    // strings. A row thus calls the generated method itself, and the compiler checks the number of
    // arguments.
    void fixedTexts_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // One catalog per language, shared by the rows below.
        const auto de = l10n::AppLocalizationsDe();
        const auto en = l10n::AppLocalizationsEn();
        const auto es = l10n::AppLocalizationsEs();
        const auto fr = l10n::AppLocalizationsFr();
        const auto it = l10n::AppLocalizationsIt();
        const auto pt = l10n::AppLocalizationsPt();

        // Device, details, formatters, common labels
        QTest::newRow("tool too old, two blanks before the command")
            << en.deviceToolTooOld(u"1.3.0"_qs, u"brew upgrade libimobiledevice"_qs)
            << u"libimobiledevice 1.3.0 found, but recent iOS requires ≥ 1.4.0.\nUpdate:  brew upgrade libimobiledevice"_qs;
        // Pins the straight quotes around the tool name; the expected text is split into adjacent
        // literals, which the compiler joins.
        QTest::newRow("tool not found") << en.deviceToolNotFoundWindows(u"ideviceinfo"_qs)
            << u"'ideviceinfo' not found. On Windows, install iTunes (or Apple Devices) for the Apple Mobile Device "
               u"service, and put the libimobiledevice tools next to the app."_qs;
        // German and Spanish separate the number from the percent sign, English and Italian do
        // not; the four battery rows keep these habits apart.
        QTest::newRow("battery de") << de.detailsBatteryLevel(87) << u"87 %"_qs;
        QTest::newRow("battery en") << en.detailsBatteryLevel(87) << u"87%"_qs;
        QTest::newRow("battery es") << es.detailsBatteryLevel(87) << u"87 %"_qs;
        QTest::newRow("battery it") << it.detailsBatteryLevel(87) << u"87%"_qs;
        QTest::newRow("days de") << de.fmtDaysAgo(3) << u"vor 3 Tagen"_qs;
        QTest::newRow("days en 1") << en.fmtDaysAgo(1) << u"1 day ago"_qs;
        QTest::newRow("days pt") << pt.fmtDaysAgo(12) << u"há 12 dias"_qs;
        // "Mois" already ends in s, so French needs no separate plural here and 1 reads like any
        // other count.
        QTest::newRow("months fr single form") << fr.fmtMonthsAgo(1) << u"il y a 1 mois"_qs;
        QTest::newRow("months it 1") << it.fmtMonthsAgo(1) << u"1 mese fa"_qs;
        QTest::newRow("months pt 1") << pt.fmtMonthsAgo(1) << u"há 1 mês"_qs;
        // Zero takes the singular in Portuguese: "mês", not "meses".
        QTest::newRow("months pt 0") << pt.fmtMonthsAgo(0) << u"há 0 mês"_qs;
        QTest::newRow("months es 7") << es.fmtMonthsAgo(7) << u"hace 7 meses"_qs;
        QTest::newRow("years de 1") << de.fmtYearsAgo(1) << u"vor 1 Jahr"_qs;
        QTest::newRow("years fr 1") << fr.fmtYearsAgo(1) << u"il y a 1 an"_qs;
        // French does the same for zero years: "an", not "ans".
        QTest::newRow("years fr 0") << fr.fmtYearsAgo(0) << u"il y a 0 an"_qs;
        QTest::newRow("years pt 1") << pt.fmtYearsAgo(1) << u"há 1 ano"_qs;
        QTest::newRow("years it 4") << it.fmtYearsAgo(4) << u"4 anni fa"_qs;
        // Date and time arrive as finished strings; the catalog only adds the word between them.
        QTest::newRow("date at time") << en.fmtDateAtTime(u"Mar 3, 2024"_qs, u"14:05"_qs) << u"Mar 3, 2024 at 14:05"_qs;
        // French counts in octets, hence Go and Mo where the other languages write GB and MB. The
        // decimal comma comes from the caller's string.
        QTest::newRow("gigabytes fr") << fr.fmtGigabytes(u"12,5"_qs) << u"12,5 Go"_qs;
        QTest::newRow("gigabytes de") << de.fmtGigabytes(u"12,5"_qs) << u"12,5 GB"_qs;
        QTest::newRow("megabytes fr") << fr.fmtMegabytes(u"840"_qs) << u"840 Mo"_qs;
        QTest::newRow("megabytes pt") << pt.fmtMegabytes(u"840"_qs) << u"840 MB"_qs;
        QTest::newRow("close fr") << fr.commonClose() << u"Fermer"_qs;
        QTest::newRow("close it") << it.commonClose() << u"Chiudi"_qs;
        QTest::newRow("close pt") << pt.commonClose() << u"Fechar"_qs;

        // Home screen
        QTest::newRow("percent de") << de.homePercent(40) << u"40 %"_qs;
        // French follows the spaced form like German, Portuguese the closed form like English.
        QTest::newRow("percent fr") << fr.homePercent(40) << u"40 %"_qs;
        QTest::newRow("percent pt") << pt.homePercent(40) << u"40%"_qs;
        QTest::newRow("percent en") << en.homePercent(40) << u"40%"_qs;
        QTest::newRow("storage used") << en.homeStorageUsed(u"41.2 GB"_qs, u"128 GB"_qs) << u"41.2 GB of 128 GB used"_qs;
        QTest::newRow("last backup") << en.homeLastBackup(u"yesterday"_qs, u"23.4 GB"_qs)
                                     << u"Last backup yesterday · 23.4 GB"_qs;
        // The command goes on its own line, indented by two blanks, so the line break and the
        // indent are part of the text.
        QTest::newRow("snapshot tool detail") << en.homeSnapshotToolDetail(u"brew install libimobiledevice"_qs)
            << u"'idevice_id' not found. Install libimobiledevice (≥ 1.4.0):\n  brew install libimobiledevice"_qs;
        QTest::newRow("close dialog it") << it.homeClose() << u"Chiudi"_qs;
        QTest::newRow("close dialog fr") << fr.homeClose() << u"Fermer"_qs;

        // Settings
        QTest::newRow("share de, en dash") << de.settingsShareText(u"Tallywick"_qs, u"https://tallywick.example"_qs)
            << u"Tallywick – lies, drucke und sichere deine iPhone-SMS. https://tallywick.example"_qs;
        // The German row above uses the shorter en dash. The two dashes are hard to tell apart in
        // an editor, so the row names spell out which one is meant.
        QTest::newRow("share en, em dash") << en.settingsShareText(u"Tallywick"_qs, u"https://tallywick.example"_qs)
            << u"Tallywick — read, print and back up your iPhone text messages. https://tallywick.example"_qs;
        QTest::newRow("share it") << it.settingsShareText(u"Tallywick"_qs, u"https://tallywick.example"_qs)
            << u"Tallywick — rileggi, stampa e salva i tuoi SMS dell'iPhone. https://tallywick.example"_qs;
        // Portuguese puts an article before the app name ("o Tallywick") and addresses the reader
        // as "você".
        QTest::newRow("privacy pt") << pt.settingsPrivacyNotice(u"Tallywick"_qs)
            << u"Use o Tallywick apenas nos seus próprios aparelhos ou com a autorização do proprietário. Os dados "
               u"ficam neste computador, exceto a conversa que você envia ao assistente de IA (nomes e números "
               u"ocultados)."_qs;
        // The French text uses the informal "tu", so "tes" and "tu soumets" must stay in step with
        // each other.
        QTest::newRow("privacy fr") << fr.settingsPrivacyNotice(u"Tallywick"_qs)
            << u"Utilise Tallywick uniquement sur tes propres appareils, ou avec l'accord de leur propriétaire. Les "
               u"données restent sur cet ordinateur, sauf la conversation que tu soumets à l'assistant IA (noms et "
               u"numéros masqués)."_qs;
        QTest::newRow("version") << en.settingsVersion(u"1.9.3"_qs) << u"Version 1.9.3"_qs;

        // Backup, restore, encryption, pairing
        QTest::newRow("restore summary") << en.homeRestoreSummary(u"Anna's iPhone"_qs, u"17.4"_qs, u"Mar 3, 2024"_qs,
                                                                  u"Work iPhone"_qs)
            << u"Backup of Anna's iPhone (iOS 17.4) from Mar 3, 2024, to Work iPhone."_qs;
        // The longer variant takes the target's iOS version as a fifth argument and shows it in
        // parentheses after the target's name.
        QTest::newRow("restore summary with iOS")
            << en.homeRestoreSummaryWithIos(u"Anna's iPhone"_qs, u"17.4"_qs, u"Mar 3, 2024"_qs, u"Work iPhone"_qs,
                                            u"16.7"_qs)
            << u"Backup of Anna's iPhone (iOS 17.4) from Mar 3, 2024, to Work iPhone (iOS 16.7)."_qs;
        // The source of the backup comes first, the device to be overwritten second; swapped, the
        // sentence would warn about the wrong phone.
        QTest::newRow("restore other device") << en.homeRestoreOtherDevice(u"Old iPhone"_qs, u"New iPhone"_qs)
            << u"This backup comes from another device (Old iPhone): its data will replace the data on New iPhone."_qs;
        // Argument order is target device, its iOS version, then the version of the backup. Here
        // 16.7 is older than 17.4, the case the sentence describes.
        QTest::newRow("restore too old") << en.homeRestoreTooOld(u"Work iPhone"_qs, u"16.7"_qs, u"17.4"_qs)
            << u"Work iPhone is on iOS 16.7, older than the backup (iOS 17.4): iOS would refuse the restore. "
               u"Update the iPhone first."_qs;
        // The exit code keeps its minus sign.
        QTest::newRow("backup failed") << en.backupFailed(-105) << u"The backup failed (code -105)."_qs;
        QTest::newRow("no space") << en.backupNoSpace(u"12.5"_qs, u"97.3"_qs)
            << u"Not enough space on this drive to back up the iPhone: 12.5 GB free, while the iPhone holds about "
               u"97.3 GB. Free up space or choose another backup folder (for example on an external drive), then "
               u"try again."_qs;
        // The doubled backslashes are C++ escapes; the text shows the path with single ones,
        // exactly as passed in.
        QTest::newRow("invalid backup") << en.backupInvalid(u"C:\\Backups\\00008030"_qs)
            << u"Invalid backup (Manifest.db missing): C:\\Backups\\00008030"_qs;
        QTest::newRow("pairing failed") << en.homePairFailed(u"timeout"_qs) << u"Pairing failed: timeout"_qs;
    }

    // Whole strings are compared, so punctuation, blanks and line breaks count as much as the
    // words.
    void fixedTexts()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void sizeUnitsFollowTheLanguage_data()
    {
        QTest::addColumn<Lang>("lang");
        QTest::addColumn<QString>("gigabyte");
        // French is the one exception to GB. The locale name serves as the row tag.
        for (Lang lang : kLangs)
            QTest::newRow(qPrintable(catalog(lang).localeName())) << lang << (lang == Lang::fr ? u"Go"_qs : u"GB"_qs);
    }

    // Checks that the unit is the same wherever a size appears: in the long message about missing
    // space as well as in the short formatters.
    void sizeUnitsFollowTheLanguage()
    {
        QFETCH(Lang, lang);
        QFETCH(QString, gigabyte);
        const AppLocalizations cat = catalog(lang);
        // The amounts are passed as text with a comma, and the comma has to survive in each
        // language, English included, because the catalog does not reformat strings.
        const QString text = cat.backupNoSpace(u"12,5"_qs, u"97,3"_qs);
        // Number, blank and unit are searched as one piece, for example "12,5 Go", so a unit that
        // drifted away from its number is noticed.
        QVERIFY2(text.contains(u"12,5 "_qs + gigabyte) && text.contains(u"97,3 "_qs + gigabyte), qPrintable(text));
        QCOMPARE(cat.fmtGigabytes(u"3"_qs), u"3 "_qs + gigabyte);
        QCOMPARE(cat.fmtMegabytes(u"3"_qs), lang == Lang::fr ? u"3 Mo"_qs : u"3 MB"_qs);
    }

    // Only the language varies from row to row; the invented device names are fixed in the test
    // itself.
    void parametersStayWithTheirDevice_data()
    {
        QTest::addColumn<Lang>("lang");
        for (Lang lang : kLangs) QTest::newRow(qPrintable(catalog(lang).localeName())) << lang;
    }

    void parametersStayWithTheirDevice()
    {
        // Several text parameters of one type: each iOS version must stay beside the device it belongs to.
        QFETCH(Lang, lang);
        const AppLocalizations cat = catalog(lang);
        // With five strings in a row the compiler cannot detect a swap, so the values are made
        // unmistakable: BACKUPDEV belongs with 17.4 and TARGETDEV with 16.7.
        const QString summary = cat.homeRestoreSummaryWithIos(u"BACKUPDEV"_qs, u"17.4"_qs, u"DATE"_qs,
                                                              u"TARGETDEV"_qs, u"16.7"_qs);
        // Name and version are matched as a unit. Looking for "17.4" alone would also succeed if
        // it stood beside the other device.
        QVERIFY2(summary.contains(u"BACKUPDEV (iOS 17.4)"_qs), qPrintable(summary));
        QVERIFY2(summary.contains(u"TARGETDEV (iOS 16.7)"_qs), qPrintable(summary));
        QVERIFY2(summary.contains(u"DATE"_qs), qPrintable(summary));
        const QString plain = cat.homeRestoreSummary(u"BACKUPDEV"_qs, u"17.4"_qs, u"DATE"_qs, u"TARGETDEV"_qs);
        QVERIFY2(plain.contains(u"BACKUPDEV (iOS 17.4)"_qs) && plain.contains(u"TARGETDEV"_qs), qPrintable(plain));
        // This method takes the target first, unlike the summary, so its parentheses must hold
        // 17.4, the version of the backup.
        const QString tooOld = cat.homeRestoreTooOld(u"TARGETDEV"_qs, u"16.7"_qs, u"17.4"_qs);
        QVERIFY2(tooOld.contains(u"TARGETDEV"_qs) && tooOld.contains(u"iOS 16.7"_qs), qPrintable(tooOld));
        QVERIFY2(tooOld.contains(u"(iOS 17.4)"_qs), qPrintable(tooOld));
        // The parentheses mark the device the backup came from; the target stands outside them.
        const QString other = cat.homeRestoreOtherDevice(u"BACKUPDEV"_qs, u"TARGETDEV"_qs);
        QVERIFY2(other.contains(u"(BACKUPDEV)"_qs) && other.contains(u"TARGETDEV"_qs), qPrintable(other));
        const QString noSpace = cat.backupNoSpace(u"FREE"_qs, u"NEEDED"_qs);
        // Both amounts are plain strings, so position tells them apart: the free space is named
        // before the space needed, whatever the word order of the language.
        QVERIFY2(noSpace.indexOf(u"FREE"_qs) < noSpace.indexOf(u"NEEDED"_qs), qPrintable(noSpace));
    }

    // Ties the longer text to the shorter one: both have to be translated alike up to the blank
    // line.
    void unreadableDetailCarriesTheError()
    {
        // The message contains a comma, a colon and a negative number, none of which may be
        // altered on the way through.
        const QString error = u"ERROR: Could not connect to lockdownd, error code -21"_qs;
        for (Lang lang : kLangs) {
            const AppLocalizations cat = catalog(lang);
            const QString text = cat.deviceUnreadableDetailWithError(error);
            QVERIFY2(text.startsWith(cat.deviceUnreadableDetail() + u"\n\n"_qs), qPrintable(text));
            // The error is the very end of the text and follows a label with a colon, so nothing
            // may be appended after it.
            QVERIFY2(text.endsWith(u": "_qs + error), qPrintable(text));
        }
    }

    // Each row names a home screen key first and its counterpart second; pairedKeysReadTheSame
    // treats the two differently when one is missing.
    void pairedKeysReadTheSame_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::newRow("backup page") << QByteArray("homeBackupPageTitle") << QByteArray("homeNavBackup");
        QTest::newRow("library page") << QByteArray("homeLibraryPageTitle") << QByteArray("homeNavLibrary");
        QTest::newRow("messages category") << QByteArray("homeCatMessages") << QByteArray("reportCatMessages");
        QTest::newRow("snapshot tool") << QByteArray("homeSnapshotToolProblem") << QByteArray("deviceToolMissingTitle");
        QTest::newRow("snapshot pair") << QByteArray("homeSnapshotPairProblem") << QByteArray("deviceUnreadableTitle");
        QTest::newRow("snapshot pair detail") << QByteArray("homeSnapshotPairDetail")
                                              << QByteArray("deviceUnreadableDetail");
    }

    void pairedKeysReadTheSame()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        const KeyInfo* a = findKey(first.constData());
        const KeyInfo* b = findKey(second.constData());
        // The first key belongs to the home texts this test covers, so its absence is a failure,
        // while a missing second key only skips the row.
        QVERIFY(a);
        if (!b) QSKIP("the second key lives in a catalog file that is not part of this build");
        for (Lang lang : kLangs) {
            const AppLocalizations cat = catalog(lang);
            // Neither key takes parameters, hence the empty lists. The texts must match exactly,
            // so a change to one translation has to be made in its partner too.
            QCOMPARE(a->invoke(cat, {}), b->invoke(cat, {}));
        }
    }
};

// Creates a QCoreApplication and runs the slots; the .moc included next holds the meta-object code
// through which QTest finds them.
QTEST_GUILESS_MAIN(TestCatalogDeviceHome)
#include "tst_catalog_device_home.moc"
