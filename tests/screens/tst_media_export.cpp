/*
 * Runs the export of message media and the saving of a single attachment against a real
 * ReportScreen, with fake file dialogs in place of the system's. A typical test puts attachment
 * files on disk, builds records that point to them, shows them through open(), calls exportMedia()
 * or saveAttachment(), and waits for the text of the snack bar before it looks at the files.
 * Names, contents and modification times on disk are then compared. The screen lives in a surface
 * that cleanup() destroys after each test, while the temporary folder is shared by them.
 */
#include "theme/Theme.h"
#include "l10n/Catalog.h"
#include "media/MediaFiles.h"
#include "services/ProcessServices.h"
#include "screens/MediaExport.h"
#include "screens/ReportScreen.h"
#include "widgets/MediaExportDialog.h"
#include "records/RecordWords.h"
#include "support/BackupSample.h"
#include "support/FakeFileDialogs.h"
#include "support/MediaTestKit.h"
#include "widgets/Overlay.h"
#include "widgets/OverlayHost.h"
#include "widgets/SnackBarHost.h"

#include <QPushButton>
#include <QtTest>

using namespace tw;
using namespace tw::report;

namespace {

using FakeDialogs = test::FakeFileDialogs;
using test::filesUnder;

// The contact doubles as the handle, and a message given no text gets "Photo". An empty date is
// allowed and later shows up as "no-date" in a file name.
SmsRecord sms(const QString& when, const QString& contact, bool sent, MediaList media, const QString& text = {})
{
    SmsRecord r;
    r.datetime = when;
    r.direction = sent ? MessageDirection::Sent : MessageDirection::Received;
    r.contact = contact;
    r.handle = contact;
    r.text = text.isEmpty() ? QStringLiteral("Photo") : text;
    r.media = std::move(media);
    return r;
}

// Skips the disk: the path is taken as found, the opener is a default one and each read returns a
// copy of the same result. The result sits behind a shared pointer so that copies of the callback
// share it instead of duplicating it.
ReportLoader loaderOf(BackupResult result)
{
    auto shared = std::make_shared<BackupResult>(std::move(result));
    ReportLoader l;
    l.findDir = [](const QString& path) { return std::optional<QString>(path); };
    l.keysFor = [](const QString&) { return EncryptedContentOpener(); };
    l.read = [shared](const QString&, const EncryptedContentOpener&) { return *shared; };
    return l;
}

}

class TestMediaExport : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    // Owns the widgets below; the plain pointers point into it and are valid until cleanup()
    // destroys it.
    std::unique_ptr<QWidget> _surface;
    OverlayHost* _overlays = nullptr;
    SnackBarHost* _snacks = nullptr;
    ReportScreen* _screen = nullptr;

    // Files are stored under the first two characters of their id, as in backup/aa/aa01.
    QString attachment(const QString& id, const QByteArray& bytes)
    {
        const QString path = _dir.filePath(QStringLiteral("backup/") + id.left(2) + u'/' + id);
        test::writeBytes(path, bytes);
        return path;
    }

    void open(BackupResult result)
    {
        _surface = std::make_unique<QWidget>();
        _surface->resize(1200, 800);
        _overlays = new OverlayHost(_surface.get());
        _snacks = new SnackBarHost(_overlays);
        _screen = new ReportScreen(QStringLiteral("/backup"), QStringLiteral("iPhone"), [] {}, loaderOf(std::move(result)),
                                   _surface.get());
        _screen->resize(1200, 800);
        _surface->show();
        // The spy is attached after show(), so this relies on loaded() coming from the event loop
        // and not from the constructor. A timeout records the failure, but the calling test goes
        // on.
        QSignalSpy loaded(_screen, &ReportScreen::loaded);
        QTRY_VERIFY(!loaded.isEmpty());
    }

    // A random number in the name gives each export an empty folder of its own, although the tests
    // share one temporary directory.
    QString pickedFolder()
    {
        const QString folder = _dir.filePath(QStringLiteral("out-%1").arg(QRandomGenerator::global()->generate()));
        QDir().mkpath(folder);
        return folder;
    }

private slots:
    void initTestCase()
    {
        // Leaves ffmpeg out even where it is installed, so the results do not depend on the
        // machine.
        ProcessServices::reset({.ffmpeg = FfmpegChoice::none()});
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
    }

    void cleanup()
    {
        _surface.reset();
        _screen = nullptr;
    }

    void oneConversationWithReadableNamesAndDates()
    {
        const QString a = attachment("aa01", "first"), b = attachment("aa02", "second"), c = attachment("aa03", "%PDF");
        const QString v = attachment("aa04", "voice");
        BackupResult r;
        // Five media are listed, but the last has no path and is neither exported nor counted as
        // failed, which leaves the 4 of the message below.
        r.sms = {sms("2023-05-07 14:30:12", "+1", false, {{MediaKind::Image, a, "jpg", "IMG_1.JPG", {}}, {MediaKind::Image, b, "jpg", "IMG_2.JPG", {}}}),
                 sms("2023-05-08 09:01:02", "+1", true, {{MediaKind::File, c, "pdf", "Contract v2.final.pdf", {}}}),
                 sms("", "+1", false, {{MediaKind::Audio, v, "m4a", "", {}}, {MediaKind::Image, "", "jpg", "lost.jpg", {}}})};
        open(std::move(r));
        FakeDialogs dialogs;
        dialogs.folder = pickedFolder();
        // False exports one conversation into a folder named after the contact; true, used below,
        // exports them all with a subfolder for each contact.
        exportMedia(*_screen, false);
        QCOMPARE(dialogs.confirms, QStringList{l10n::tr().reportMediaExportHere()});
        QTRY_COMPARE(_snacks->currentText(), QStringLiteral("4 media files exported"));
        const QString root = QDir(*dialogs.folder).filePath(QStringLiteral("Messages - +1 - media"));
        // Sorted by character code, so "photo (2).jpg" comes before "photo.jpg": a space sorts
        // before a dot. Images and voice recordings get a general word, while a document keeps its
        // own name behind date, time and direction.
        QCOMPARE(filesUnder(root), (QStringList{"2023-05-07_143012_received_photo (2).jpg", "2023-05-07_143012_received_photo.jpg",
                                                "2023-05-08_090102_sent_Contract v2.final.pdf", "no-date_received_voice.m4a"}));
        QCOMPARE(test::readBytes(QDir(root).filePath("2023-05-07_143012_received_photo (2).jpg")), QByteArray("second"));
        // The copy carries the message's time as its modification time, not the time of the
        // export.
        QCOMPARE(QFileInfo(QDir(root).filePath("2023-05-07_143012_received_photo.jpg")).lastModified(),
                 QDateTime(QDate(2023, 5, 7), QTime(14, 30, 12)));
        QVERIFY(_overlays->depth() == 0);
        // Exporting again into the same folder makes a new one beside it.
        exportMedia(*_screen, false);
        QTRY_VERIFY(QDir(root + QStringLiteral(" (2)")).exists());
        QTRY_COMPARE(filesUnder(root + QStringLiteral(" (2)")).size(), 4);
    }

    // The messages carry parent steps in contact, file name and extension, device names reserved
    // on Windows, separators, control characters, and two contacts that differ in case only. The
    // file behind e is used twice, so five files make six media.
    void hostileNamesStayInsideTheFolder()
    {
        const QString a = attachment("bb01", "a"), b = attachment("bb02", "b"), c = attachment("bb03", "c");
        const QString d = attachment("bb04", "d"), e = attachment("bb05", "e");
        BackupResult r;
        const QString when = QStringLiteral("2024-01-02 03:04:05");
        r.sms = {sms(when, "../../x", false, {{MediaKind::File, a, "txt", "../../../evil.txt", {}}}),
                 sms(when, "CON", false, {{MediaKind::File, b, "../x", "nul", {}}}),
                 sms(when, "a/b\\c:d", false, {{MediaKind::File, c, "txt", "x/../../y.txt", {}}}),
                 sms(when, "Anna", false, {{MediaKind::Image, d, "jpg", "", {}}}),
                 sms(when, "anna", false, {{MediaKind::Image, e, "jpg", "", {}}}),
                 sms(when, QString::fromUtf8("ctl\x01\x1f\ttab"), false, {{MediaKind::File, e, "txt", QString::fromUtf8("\x07.txt"), {}}})};
        open(std::move(r));
        FakeDialogs dialogs;
        const QString parent = pickedFolder();
        // The picked folder lies one level down, so a name that climbs out of it lands in the
        // parent, where the search below sees it.
        dialogs.folder = QDir(parent).filePath(QStringLiteral("pick"));
        QDir().mkpath(*dialogs.folder);
        exportMedia(*_screen, true);
        QTRY_COMPARE(_snacks->currentText(), QStringLiteral("6 media files exported"));
        const QStringList outside = filesUnder(parent);
        for (const QString& f : outside)
            QVERIFY2(f.startsWith(QLatin1String("pick/Messages - media/")), qPrintable(f));
        const QStringList files = filesUnder(QDir(*dialogs.folder).filePath(QStringLiteral("Messages - media")));
        QCOMPARE(files.size(), 6);
        QSet<QString> folded;
        for (const QString& f : files) {
            // One slash exactly: the contact's folder and the file in it, so no name has opened a
            // level of its own.
            QCOMPARE(f.count(u'/'), 1);
            for (const QString& part : f.split(u'/'))
                QVERIFY2(part != QLatin1String("..") && part != QLatin1String(".") && !part.startsWith(u'.'), qPrintable(f));
            for (QChar ch : f)
                QVERIFY(ch.unicode() >= 0x20);
            folded.insert(f.section(u'/', 1).toCaseFolded());
        }
        // Names that differ only in case are numbered apart, as on a case-insensitive disk.
        QVERIFY(files.contains(QStringLiteral("_CON/2024-01-02_030405_received_nul")));
        QVERIFY(files.contains(QStringLiteral("Anna/2024-01-02_030405_received_photo.jpg")));
        QVERIFY(files.contains(QStringLiteral("anna/2024-01-02_030405_received_photo (2).jpg")));
        // Slashes become underscores, and a folder name that begins with a dot gets one in front:
        // "../../x" turns into ".._.._x" and then "_.._.._x". The file name needs none, as the
        // date stands before it.
        QVERIFY(files.contains(QStringLiteral("_.._.._x/2024-01-02_030405_received_.._.._.._evil.txt")));
    }

    // Every attachment the sample backup holds, each once, under the names of the export.
    void sampleBackupExport()
    {
        const QString backup = test::writeSampleBackup(_dir.filePath(QStringLiteral("sample")));
        _surface = std::make_unique<QWidget>();
        _surface->resize(1280, 800);
        _overlays = new OverlayHost(_surface.get());
        _snacks = new SnackBarHost(_overlays);
        // The standard loader reads the sample from disk, so open() with its prepared result is of
        // no use here and the wait is longer.
        _screen = new ReportScreen(backup, QStringLiteral("iPhone"), [] {}, ReportLoader::standard(), _surface.get());
        _surface->show();
        QSignalSpy loaded(_screen, &ReportScreen::loaded);
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
        FakeDialogs dialogs;
        dialogs.folder = pickedFolder();
        exportMedia(*_screen, true);
        // The count is not known beforehand, so the wait is for a word; the number in the message
        // is then checked against the files.
        QTRY_VERIFY(_snacks->currentText().contains(QLatin1String("exported")));
        const QString root = QDir(*dialogs.folder).filePath(QStringLiteral("Messages - media"));
        const QStringList files = filesUnder(root);
        QCOMPARE(_snacks->currentText(), QStringLiteral("%1 media files exported").arg(files.size()));
        QCOMPARE(filesUnder(*dialogs.folder).size(), files.size());
        QVERIFY(files.contains(QStringLiteral("Zoé Lefèvre/2024-03-31_111200_sent_photo.jpg")));
        QVERIFY(files.contains(QStringLiteral("maxime.durand@icloud.com/2024-06-01_104100_received_Devis n°117.pdf")));
        QCOMPARE(QFileInfo(QDir(root).filePath(QStringLiteral("Zoé Lefèvre/2024-03-31_111200_sent_photo.jpg"))).lastModified(),
                 QDateTime(QDate(2024, 3, 31), QTime(11, 12)));
        QSet<QString> unique(files.begin(), files.end());
        QCOMPARE(unique.size(), files.size());
    }

    void stopKeepsWhatIsWritten()
    {
        BackupResult r;
        // Ten messages a second apart, padded to two digits: 3 becomes 10:00:03.
        for (int i = 0; i < 10; ++i)
            r.sms.push_back(sms(QStringLiteral("2024-02-01 10:00:%1").arg(i, 2, 10, QLatin1Char('0')), "+1", false,
                                {{MediaKind::Image, attachment(QStringLiteral("cc%1").arg(i), "x"), "jpg", "", {}}}));
        open(std::move(r));
        FakeDialogs dialogs;
        dialogs.folder = pickedFolder();
        exportMedia(*_screen, false);
        // The dialog is open as soon as exportMedia() returns; the copying goes on from the event
        // loop, so there is still time to connect.
        auto* dialog = qobject_cast<MediaExportDialog*>(_overlays->top()->content());
        QVERIFY(dialog);
        QVERIFY(!_overlays->top()->options().barrierDismissible);
        // Stop is clicked from within the signal for the third file. Exactly three files then have
        // to remain, so the export must heed the click before it copies the fourth.
        connect(dialog, &MediaExportDialog::processedChanged, dialog, [dialog](qsizetype n) {
            if (n == 3)
                dialog->stopButton()->click();
        });
        QTRY_COMPARE(_snacks->currentText(), QStringLiteral("3 media files exported · export stopped"));
        QCOMPARE(filesUnder(*dialogs.folder).size(), 3);
    }

    void everyCopyFailing()
    {
        BackupResult r;
        r.sms = {sms("2024-02-01 10:00:00", "+1", false, {{MediaKind::Image, _dir.filePath("gone/aa/1"), "jpg", "", {}},
                                                           {MediaKind::Video, _dir.filePath("gone/aa/2"), "mov", "", {}}})};
        open(std::move(r));
        FakeDialogs dialogs;
        dialogs.folder = pickedFolder();
        exportMedia(*_screen, false);
        QTRY_COMPARE(_snacks->currentText(), QStringLiteral("0 media files exported · 2 failed · ")
                                                 + l10n::tr().reportSaveFailed(l10n::tr().reportFileFailed()));
        // With nothing saved there is no folder to show and so no button.
        QVERIFY(_snacks->current()->findChildren<QPushButton*>().isEmpty());
        // The folder the export made holds nothing: it is gone.
        QCOMPARE(QDir(*dialogs.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    void nothingToExport()
    {
        BackupResult r;
        r.sms = {sms("2024-02-01 10:00:00", "+1", false, {{MediaKind::Image, "", "jpg", "", {}}}, "hi")};
        open(std::move(r));
        FakeDialogs dialogs;
        dialogs.folder = pickedFolder();
        exportMedia(*_screen, true);
        // Compared without waiting: the message has to be there when exportMedia() returns, and no
        // folder may have been asked for.
        QCOMPARE(_snacks->currentText(), l10n::tr().reportNoMediaToExport());
        QVERIFY(dialogs.confirms.isEmpty());
    }

    // The progress dialog as an overlay, written next to the tests to be looked at.
    void progressDialogLooks_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("dark");
        QTest::newRow("en light") << "en" << false;
        QTest::newRow("de dark") << "de" << true;
        QTest::newRow("fr light") << "fr" << false;
    }

    void progressDialogLooks()
    {
        QFETCH(QString, lang);
        QFETCH(bool, dark);
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(lang)));
        Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
        QWidget surface;
        surface.resize(900, 600);
        // Declared after the surface so that it is destroyed first; a surface that went first
        // would delete a child that lives on the stack.
        OverlayHost host(&surface);
        auto* dialog = new MediaExportDialog(12);
        OverlayOptions options;
        options.barrierDismissible = false;
        host.open(dialog, options);
        dialog->setProcessed(5);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        QCOMPARE(dialog->progressText(), l10n::tr().reportMediaProgress(5, 12));
        QVERIFY(dialog->stopButton()->width() >= dialog->stopButton()->sizeHint().width());
        const QString name = QStringLiteral("tests/media-export-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        QVERIFY(surface.grab().save(QDir(QStringLiteral(TW_BINARY_DIR)).filePath(name)));
        // cleanup() resets neither language nor theme, so the following tests depend on these two
        // lines.
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
        Theme::instance().apply(Brightness::Light);
    }

    void savingOneAttachment()
    {
        const QString a = attachment("dd01", "picture bytes");
        BackupResult r;
        r.sms = {sms("2023-05-07 14:30:12", "+1", true, {{MediaKind::Image, a, "heic", "", {}}}),
                 sms("2023-05-07 14:31:00", "+1", false, {{MediaKind::Image, _dir.filePath("gone/dd/2"), "jpg", "", {}}})};
        open(std::move(r));
        FakeDialogs dialogs;
        dialogs.file = _dir.filePath("saved/photo.heic");
        // An older file stands at the target, so the save has to replace its content, not only
        // create a file.
        test::writeBytes(*dialogs.file, "old");
        const auto& rows = _screen->state().data->sms.rows;
        saveAttachment(*_screen, rows[0], rows[0].media()[0]);
        QCOMPARE(dialogs.suggestions, QStringList{"2023-05-07_143012_sent_photo.heic"});
        QTRY_COMPARE(_snacks->currentText(), QStringLiteral("Saved: photo.heic"));
        QCOMPARE(test::readBytes(*dialogs.file), QByteArray("picture bytes"));
        QCOMPARE(QFileInfo(*dialogs.file).lastModified(), QDateTime(QDate(2023, 5, 7), QTime(14, 30, 12)));
        {
            // Catches the request to show the file in its folder, and lives just long enough for
            // the click.
            test::RecordingLauncher launcher;
            _snacks->current()->findChild<QPushButton*>()->click();
            QCOMPARE(launcher.revealed, QStringList{*dialogs.file});
        }
        _snacks->dismiss();
        saveAttachment(*_screen, rows[1], rows[1].media()[0]);
        QTRY_VERIFY(_snacks->currentText().startsWith(QLatin1String("Couldn't save: ")));
    }

    // A copy that fails in the media code shows, never the code's own French message: for a source
    // that cannot be read the catalog text of the failure in the interface language, for a target
    // that cannot be written the system's reason and the file, as the CSV does.
    void aFailedCopyShowsTheCatalogText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("sourceGone");
        QTest::newRow("source gone, German") << "de" << true;
        QTest::newRow("target under a file, English") << "en" << false;
        QTest::newRow("source gone, French") << "fr" << true;
    }

    void aFailedCopyShowsTheCatalogText()
    {
        QFETCH(QString, language);
        QFETCH(bool, sourceGone);
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(language)));
        // Restores English on each way out, also when a failed check returns early.
        const auto english = qScopeGuard([] { l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en")))); });
        const QString a = sourceGone ? _dir.filePath("gone/ee/01") : attachment("ee02", "picture bytes");
        BackupResult r;
        r.sms = {sms("2023-05-07 14:30:12", "+1", true, {{MediaKind::Image, a, "jpg", "", {}}})};
        open(std::move(r));
        FakeDialogs dialogs;
        // A plain file stands where the target needs a folder, which makes the system answer "Not
        // a directory".
        test::writeBytes(_dir.filePath("a-file"), "not a folder");
        dialogs.file = sourceGone ? _dir.filePath("saved/copy.jpg") : _dir.filePath("a-file/copy.jpg");
        const auto& rows = _screen->state().data->sms.rows;
        saveAttachment(*_screen, rows[0], rows[0].media()[0]);
        const QString expected = l10n::tr().reportSaveFailed(
            sourceGone ? l10n::tr().reportFileFailed()
                       : QStringLiteral("Not a directory (%1)").arg(QDir::toNativeSeparators(*dialogs.file)));
        QTRY_COMPARE(_snacks->currentText(), expected);
        for (const QString& internal : {QStringLiteral("fichier illisible"), QStringLiteral("écriture impossible")})
            QVERIFY2(!_snacks->currentText().contains(internal), qPrintable(_snacks->currentText()));
    }
};

QTEST_MAIN(TestMediaExport)
#include "tst_media_export.moc"
