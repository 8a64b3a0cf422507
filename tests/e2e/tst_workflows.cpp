/*
 * Runs the home screen through whole user workflows (back up, restore, pair, turn encryption off,
 * change language, install missing tools) with fake device tools as child processes. A test
 * usually scripts those tools through a Rig, starts the screen, waits for the first scan and works
 * its widgets. It then compares three things: the texts shown, the state of the job controller and
 * the calls the tools logged. Language, theme and process services are shared by the whole
 * process, so tests set what they depend on before they build the screen. Two tests build the
 * whole explorer application around the home screen instead of the rig's bare window.
 */
#include "AppNavigator.h"
#include "MessageExplorerApp.h"
#include "SnapshotMode.h"
#include "l10n/Catalog.h"
#include "theme/Theme.h"
#include "jobs/JobController.h"
#include "platform/Desktop.h"
#include "platform/SnapshotSettings.h"
#include "platform/SystemTheme.h"
#include "screens/ReportScreen.h"
#include "screens/report/ReportHeader.h"
#include "backup/BackupLibrary.h"
#include "screens/home/BackupPage.h"
#include "screens/home/BackupTile.h"
#include "screens/home/DeviceCard.h"
#include "l10n/LocaleController.h"
#include "screens/home/NavItem.h"
#include "screens/home/EncryptionDialog.h"
#include "screens/home/HeroCard.h"
#include "screens/home/HomeScreen.h"
#include "device/IosVersion.h"
#include "screens/home/LibraryPage.h"
#include "screens/home/OpenUrlDialog.h"
#include "screens/home/OptionsCard.h"
#include "screens/home/PairMessage.h"
#include "jobs/PreparedJob.h"
#include "screens/home/RestoreDialog.h"
#include "jobs/RestoreJob.h"
#include "screens/home/Sidebar.h"
#include "device/DeviceLink.h"
#include "services/ProcessServices.h"
#include "support/AppEnvironment.h"
#include "support/BackupSample.h"
#include "support/EncryptedBackup.h"
#include "support/FakeTools.h"
#include "support/HttpDouble.h"
#include "telemetry/Telemetry.h"
#include "widgets/ButtonSpinner.h"
#include "widgets/ElidedLabel.h"
#include "widgets/Meter.h"
#include "widgets/EmptyState.h"
#include "widgets/OverlayHost.h"
#include "widgets/PhoneProgress.h"
#include "widgets/SnackBarHost.h"
#include "widgets/ToggleSwitch.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <cstdio>
#include <filesystem>

using namespace tw;

namespace {

// The outer deadline of every wait for a result: long on a quiet machine, longer on a busy one.
int waitMs()
{
    // A wait built on this ends as soon as its condition holds, so a long limit costs time only
    // when a test fails. With a slowdown of 2 the limit is 40000 ms.
    return 20000 * test::slowdown();
}

// Used three ways that have to agree: as the listed phone, as the name of its backup folder and
// inside the expected tool calls.
const QString kUdid = QStringLiteral("00008120-0011223344556677");
// The space followed by a dash is deliberate input: split at the space, the second part would read
// as a command line option. The backup test also searches logged arguments for the leading
// "s3cret", so keep that part if the password changes.
const QString kPassword = QStringLiteral("s3cret -pw");

// Stands in for the real desktop, so no browser, clipboard or folder dialog is touched. Links and
// copied texts are recorded in order for a test to compare.
class FakeDesktop : public Desktop {
public:
    QList<QUrl> opened;
    QStringList copied;
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        // Reports that the link could not be opened. This is what leads the install workflow to
        // the dialog that offers the address for copying.
        return false;
    }
    void copyText(const QString& text) override { copied << text; }
    void pickFolder(const QString&, const QString&, std::function<void(std::optional<QString>)> done) override
    {
        // Answers before pickFolder() returns, with no folder chosen.
        done(std::nullopt);
    }
};

// The home screen over the device link, which runs the fake device tools as child processes.
struct Rig {
    test::FakeTools tools;
    QTemporaryDir folder;
    FakeDesktop desktop;
    JobController jobs;
    // Copied into the context on each link() call, so a new value reaches the links made after it.
    // Set it before the dialog that turns encryption off makes its link.
    int encryptionOffTimeoutMs = 10000 * test::slowdown();
    // Declared after jobs and desktop: members are destroyed in reverse order, so the widgets
    // under this window go while the controller and desktop they point to still exist.
    QWidget surface;
    OverlayHost* overlays = new OverlayHost(&surface);
    SnackBarHost* snacks = new SnackBarHost(overlays, 60000);
    // Filled by deps(), which has to run before this pointer is dereferenced to build a home
    // screen.
    std::unique_ptr<SnapshotSettings> settings;
    // Null until start(). The tests that build a MessageExplorerApp keep their own pointer and
    // leave this one null, so waitForScan() and rig.home are not for them.
    HomeScreen* home = nullptr;

    // The default phone is listed, readable, unencrypted in the sense the tests use, and reports
    // itself as not associated in the com.apple.fmip domain. Tests that need another phone script
    // over these answers for the same UDID, in general before start(), so that the first scan
    // already sees them.
    Rig()
    {
        tools.installTools();
        tools.setDeviceList(kUdid.toUtf8() + '\n');
        tools.addReadableDevice(kUdid, QStringLiteral("Anna's iPhone"));
        tools.setInfo(kUdid, QStringLiteral("com.apple.fmip"), "IsAssociated: false\n");
    }

    QString outputDir() const { return folder.path(); }

    // Builds a new link on each call instead of keeping one, so the current language and time-out
    // are picked up, for example after a language change.
    device::DeviceLink link() const
    {
        device::DeviceLinkContext c = tools.context();
        c.catalog = l10n::tr();
        c.encryptionOffTimeoutMs = encryptionOffTimeoutMs;
        return device::DeviceLink(c);
    }

    // The home screen's links to the fake tools; the jobs and the explorer are the rig's own.
    HomeScreenDeps deps()
    {
        // The environment starts empty and gets a single variable that points to the rig's
        // temporary folder. Settings in the environment of the machine running the tests therefore
        // cannot change the result, and backups land in the "backup" folder below it.
        QProcessEnvironment env;
        env.insert(QStringLiteral("ZQ_DIR"), outputDir());
        settings = std::make_unique<SnapshotSettings>(env);
        HomeScreenDeps deps;
        // The scan goes through link() each time, so it too follows later changes of language and
        // of the fake tools.
        deps.state.scan = [this] { return link().scanDevices(); };
        deps.state.listBackups = [](const QString& dir) { return tw::listBackups(dir); };
        deps.state.desktop = &desktop;
        // Ten minutes between polls keeps the timer from adding scans to the idevice_id calls that
        // several tests count exactly. A test that needs a poll calls tick() itself.
        deps.state.pollIntervalMs = 600000;
        deps.jobs = &jobs;
        deps.link = [this] { return link(); };
        // No report screen comes out of the bare rig. The report workflow replaces this with the
        // navigator's own factory.
        deps.makeReportScreen = [](const BackupListEntry&) -> QWidget* { return nullptr; };
        return deps;
    }

    // Call it once for a rig, after the theme and language are set and the tools and backups are
    // prepared: the palette and the first scan are taken from what is there at this point.
    void start()
    {
        // This call also creates the settings object that is dereferenced for the HomeScreen
        // below, so it has to come first.
        HomeScreenDeps deps = this->deps();
        surface.setAutoFillBackground(true);
        surface.setPalette(Theme::instance().current().palette);
        // capture() relies on this size: at a pixel ratio of 2, 1280 x 800 gives the 2560 x 1600
        // image it checks.
        surface.resize(1280, 800);
        auto* layout = new QVBoxLayout(&surface);
        layout->setContentsMargins(0, 0, 0, 0);
        home = new HomeScreen(std::move(deps), *settings, &surface);
        layout->addWidget(home);
        // The home screen is created after the overlay host and would be stacked above it.
        // Lowering it keeps dialogs and snack bars on top.
        home->lower();
        surface.show();
    }

    // Both halves are needed. Before the first scan begins nothing is scanning, but there is no
    // result yet; during a later scan the earlier result may still be there.
    void waitForScan()
    {
        QTRY_VERIFY_WITH_TIMEOUT(home->state().lastScan().has_value() && !home->state().scanning(), waitMs());
    }

    // Null means either that no overlay is open or that the top one holds another kind of content.
    // A T lying below another overlay is not found, so tests that care about stacked dialogs
    // compare overlays->depth() as well.
    template <class T>
    T* dialog() const
    {
        Overlay* top = overlays->top();
        return top ? qobject_cast<T*>(top->content()) : nullptr;
    }

    // The idevicebackup2 calls: arguments, then the BACKUP_PASSWORD it saw.
    QStringList backupCalls() const { return tools.calls(QStringLiteral("idevicebackup2")); }

    // Runs the event loop for 300 ms before rendering, so jobs and scans move on meanwhile. A test
    // that captures a passing state has to script that state to last longer than this.
    void capture(const QString& name)
    {
        // Past any cross-fade of the content.
        QTest::qWait(300);
        const QImage image = renderAtPixelRatio2(&surface);
        QCOMPARE(image.size(), QSize(2560, 1600));
        // The row's name becomes part of the file name, with each run of other characters turned
        // into one underscore: "light en, turned off" gives "light_en_turned_off". A test without
        // rows has no tag and leaves that part empty.
        QString tag = QString::fromLatin1(QTest::currentDataTag());
        tag.replace(QRegularExpression(QStringLiteral("[^a-zA-Z0-9]+")), QStringLiteral("_"));
        // save() does not create folders, so "tests" has to exist in the build directory.
        QVERIFY(image.save(QDir(QStringLiteral(TW_BINARY_DIR)).filePath(
            QStringLiteral("tests/workflow-%1-%2.png").arg(name, tag))));
    }
};

// Takes its brightness from the test row, so the application's look does not depend on the
// machine's own theme.
class FixedSystemTheme final : public SystemTheme {
public:
    explicit FixedSystemTheme(bool dark) : SystemTheme(dark) {}
};

// Arguments only, without the environment the fake logged after them.
QStringList argvOf(const QStringList& calls)
{
    QStringList out;
    // Single bars separate arguments and the double bar starts the environment: "-u | X |
    // encryption | on || BACKUP_PASSWORD=p" becomes "-u | X | encryption | on". A call without the
    // double bar is kept whole.
    for (const QString& c : calls)
        out << c.section(QStringLiteral(" || "), 0, 0);
    return out;
}

// With a restore that would succeed, the library page of the started rig and its one tile; none
// when the page holds another number of tiles.
BackupTile* onlyTileOfTheLibrary(Rig& rig)
{
    // The restore is scripted to succeed so that one which slips past a refusal leaves a logged
    // call instead of failing for another reason. The test has to put its backup in the rig's
    // folder before calling this.
    rig.tools.setBackupRun(QStringLiteral("restore"), {"[=] 100% Finished\n"}, 0);
    rig.start();
    rig.waitForScan();
    rig.home->state().go(Page::Library);
    LibraryPage* library = rig.home->libraryPage();
    return library && library->tiles().size() == 1 ? library->tiles().first() : nullptr;
}

// The tile's restore ends at the click with the reason in a snack bar, and so does a restore job
// started for the backup by anyone else: no dialog, and the phone is asked nothing.
void refusedBeforeAnyDeviceCall(Rig& rig, BackupTile* tile, const QString& reason, const QString& shot = {})
{
    // The scan has already queried the phone, so the log is not empty here. Comparing with this
    // snapshot shows that neither the click nor the job added a query.
    const QStringList before = rig.tools.calls(QStringLiteral("ideviceinfo"));
    // The button is enabled on purpose: the refusal is explained after the click, not hidden
    // behind a disabled button.
    QVERIFY(tile->restoreButton()->isEnabled());
    tile->restoreButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(rig.snacks->currentText(), reason, waitMs());
    // Taken here, while the snack bar with the reason is still the current one.
    if (!shot.isEmpty())
        rig.capture(shot);
    QVERIFY(!rig.dialog<RestoreDialog>());
    QVERIFY(!rig.jobs.running());
    QCOMPARE(rig.tools.calls(QStringLiteral("ideviceinfo")), before);
    QVERIFY(rig.backupCalls().isEmpty());
    // Starts the job directly, past the page and its checks, for the connected phone. The
    // controller accepts it, hence the true result, and the refusal then comes from the job as a
    // failure with the same reason.
    QVERIFY(rig.jobs.start(JobKind::Restore, kUdid,
                           std::make_unique<RestoreJob>(rig.link(), tile->backup().path, kUdid, std::nullopt)));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.jobs.running(), waitMs());
    QCOMPARE(rig.jobs.state().phase, JobPhase::Failed);
    QCOMPARE(rig.jobs.state().outcome, reason);
    QCOMPARE(rig.tools.calls(QStringLiteral("ideviceinfo")), before);
    QVERIFY(rig.backupCalls().isEmpty());
}

// Makes an ordinary backup at <dir>/backup/<udid> and returns that path. The name need not be the
// connected phone's: tests pass another identifier, or a placeholder they rename later. The sample
// mark is left out because a marked sample is refused for restoring.
QString restoreFixture(const QString& dir, const QString& udid, bool encrypted)
{
    // Only a workshop for the sample: it is deleted on return, so the result has to be written or
    // copied to the target first.
    const QTemporaryDir plain;
    const QString sample = test::writeSampleBackup(plain.path(), {.sampleMark = false});
    const QString target = QDir(dir).filePath(QStringLiteral("backup/") + udid);
    if (encrypted) {
        test::EncryptionOptions options;
        options.password = kPassword;
        test::encryptPlainBackup(sample, target, options);
    } else {
        QDir().mkpath(target);
        // Copies the files at the top of the sample and no subfolders. QFile::copy() does not
        // overwrite, so the target should be new.
        for (const QString& f : QDir(sample).entryList(QDir::Files))
            QFile::copy(QDir(sample).filePath(f), QDir(target).filePath(f));
    }
    return target;
}

}

// Qt Test runs the private slots in order, with init() before each row. A slot whose name ends in
// _data is not a test itself: it builds the rows for the slot of the same name. The plain private
// methods are helpers and are not run on their own.
class TestWorkflows : public QObject {
    Q_OBJECT
private:
    // One folder for the whole run, holding a preference file for each test function. Rows of one
    // function share a file, because its name comes from the function alone.
    QTemporaryDir _prefs;

    // Preferences of this test's own, the server (none unless given) and the system's languages.
    void useServices(const QString& server = QString(), std::function<QStringList()> preferred = {}) const
    {
        // Replaces the services of the whole process. Tests that pass a local server call this
        // again without one before that server is destroyed. If such a test stops early at a
        // failed check, init() does it before the next test.
        ProcessServices::reset({.preferenceFile = _prefs.filePath(QStringLiteral("%1.ini").arg(QTest::currentTestFunction())),
                                .serverBase = server,
                                .preferredLocales = std::move(preferred)});
    }

    // Needs a row with the columns "dark" and "language". Call it before starting the rig, and
    // before reading expected texts from l10n::tr(), so that the screen and the expectations use
    // the same language.
    void setLook()
    {
        QFETCH(bool, dark);
        QFETCH(QString, language);
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(language)));
        Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
    }

    // Two rows cover both themes and both languages without running the four combinations.
    void looks()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        QTest::newRow("light en") << false << QStringLiteral("en");
        QTest::newRow("dark fr") << true << QStringLiteral("fr");
    }

private slots:
    // A fixed style gives the same widget metrics whatever the platform's default style is, which
    // matters for the pixel and position checks below.
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    void init() { useServices(); }

    void backsUpWithEncryptionTurnedOn_data() { looks(); }
    void backsUpWithEncryptionTurnedOn()
    {
        setLook();
        Rig rig;
        // The fake backup copies its files from here while it runs, so this folder has to live as
        // long as the test.
        const QTemporaryDir sampleHome;
        const QString sample = test::writeSampleBackup(sampleHome.path(), {.sampleMark = false});
        const QString destination = QDir(rig.outputDir()).filePath(QStringLiteral("backup"));
        // Encryption and backup are scripted under separate names, since the program makes them as
        // two runs of the same tool.
        rig.tools.setBackupRun(QStringLiteral("encryption-on"), {"Backup encryption has been enabled successfully.\n"}, 0);
        // Long enough at 80 % for the progress to be looked at while it runs.
        QList<QByteArray> chunks{"[=]   0% Finished\n", "[===]  20% Finished\n", "[=====]  45% Finished\n",
                                 "[=======]  45% Finished\n", "[========]  60% Finished\n"};
        // With the five chunks above and the last one this makes 26. The figures repeat but do not
        // fall, so a falling level on the page would come from the page itself.
        for (int i = 0; i < 20; ++i)
            chunks << "[=========]  80% Finished\n";
        chunks << "[==========] 100% Finished\n";
        // The shell text puts three files of the sample into <destination>/<UDID>. Without it the
        // run would still succeed, but no backup would appear in the list, and the checks for one
        // entry and for the "update" label below would fail.
        rig.tools.setBackupRun(
            QStringLiteral("backup"), chunks,
            0, {},
            QStringLiteral("mkdir -p '%1/%2' && cp '%3'/Info.plist '%3'/Manifest.plist '%3'/Manifest.db '%1/%2/'\n")
                .arg(destination, kUdid, sample));
        rig.start();
        rig.waitForScan();
        BackupPage* page = rig.home->backupPage();
        QVERIFY(page);
        QCOMPARE(page->shownName(), QStringLiteral("device"));
        QPushButton* button = page->backupButton();
        QCOMPARE(button->text(), l10n::tr().homeStartBackup());
        QVERIFY(button->isEnabled());

        // Turning the switch on opens the password field and blocks the backup until the field
        // holds a usable password.
        page->optionsCard()->encryptionSwitch()->click();
        QVERIFY(page->optionsCard()->passwordShown());
        QVERIFY(!button->isEnabled());
        // A lone space counts as no password, so the button stays disabled.
        QTest::keyClicks(page->optionsCard()->passwordField(), QStringLiteral(" "));
        QVERIFY(!button->isEnabled());
        page->optionsCard()->passwordField()->clear();
        QTest::keyClicks(page->optionsCard()->passwordField(), kPassword);
        QVERIFY(button->isEnabled());
        rig.capture(QStringLiteral("options"));

        button->click();
        QVERIFY(rig.jobs.running());
        // The destination cannot be changed while the job is writing to it.
        QVERIFY(page->optionsCard()->changeFolderButton()->isEnabled() == false);
        PhoneProgress* phone = page->heroCard()->phoneProgress();
        // Waits for a figure in the middle of the run. The long stretch at 80 % still lies ahead,
        // which leaves time for the image.
        QTRY_VERIFY_WITH_TIMEOUT(rig.jobs.state().percent >= 45, waitMs());
        QVERIFY(phone->isVisible() && phone->isAnimating());
        rig.capture(QStringLiteral("progress"));
        // The shown level never falls during the run.
        qreal shown = 0;
        bool rose = true;
        // Samples every 20 ms, and qWait() runs the event loop the job needs to get on. The flag
        // keeps a fall once seen: a target of 0.60 followed by 0.45 makes it false for the rest of
        // the loop, even if the level rises again.
        while (rig.jobs.running()) {
            QTest::qWait(20);
            rose = rose && phone->targetLevel() >= shown;
            shown = phone->targetLevel();
        }
        QVERIFY(rose);
        QCOMPARE(rig.jobs.state().phase, JobPhase::Succeeded);
        QCOMPARE(page->heroCard()->resultLabel()->text(), l10n::tr().homeStatusBackupDone());
        // The list is read again after the job has ended, so the new entry needs a wait, and the
        // button changes its label from start to update with it.
        QTRY_COMPARE_WITH_TIMEOUT(rig.home->state().backups().size(), size_t(1), waitMs());
        QCOMPARE(button->text(), l10n::tr().homeUpdateBackup());
        QVERIFY(page->readButton()->isVisible());
        rig.capture(QStringLiteral("done"));

        // Encryption on, then the backup: the password only in the environment of both runs.
        const QStringList calls = rig.backupCalls();
        QCOMPARE(calls.size(), 2);
        // The order matters: encryption has to be on before the backup starts, or the first backup
        // would be written unencrypted.
        QCOMPARE(calls[0], QStringLiteral("-u | %1 | encryption | on || BACKUP_PASSWORD=%2").arg(kUdid, kPassword));
        QCOMPARE(calls[1], QStringLiteral("-u | %1 | backup | --full | %2 || BACKUP_PASSWORD=%3").arg(kUdid, destination, kPassword));
        // The environment is cut off first, since the password is expected there. What remains are
        // the arguments, which other processes on a machine can usually read.
        for (const QString& argv : argvOf(calls))
            QVERIFY(!argv.contains(QLatin1String("s3cret")));
        // section() without an end field returns everything from field 0 on, so this looks through
        // the whole log.
        QVERIFY(!QString::fromUtf8(rig.tools.log()).section(u'\n', 0).contains(QLatin1String("encryption | on | s3cret")));
    }

    void aDeviceThatEncryptsBacksUpWithTheSwitchLeftOnAndBlank()
    {
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
        Theme::instance().apply(Brightness::Light);
        Rig rig;
        // Adds the same UDID again, this time as a phone that already encrypts its backups.
        rig.tools.addReadableDevice(kUdid, QStringLiteral("Anna's iPhone"), true);
        rig.tools.setBackupRun(QStringLiteral("backup"), {"[=] 100% Finished\n"}, 0);
        rig.start();
        rig.waitForScan();
        BackupPage* page = rig.home->backupPage();
        // The card shows no switch for such a phone, so the leftover request and the blank
        // password are set on the state directly.
        rig.home->state().setEncryptionRequested(true);
        rig.home->state().setEncryptionPassword(QStringLiteral("   "));
        QCOMPARE(page->optionsCard()->encryptionRowName(), QStringLiteral("encrypts"));
        QVERIFY(!page->optionsCard()->passwordShown());
        // A blank password blocks the backup only where encryption is still to be turned on. Here
        // the phone encrypts by itself and needs no password from the page.
        QVERIFY(page->backupButton()->isEnabled());
        page->backupButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.jobs.running(), waitMs());
        QCOMPARE(rig.jobs.state().phase, JobPhase::Succeeded);
        // No attempt to turn encryption on with a blank password.
        QCOMPARE(rig.backupCalls(), QStringList{QStringLiteral("-u | %1 | backup | --full | %2 || BACKUP_PASSWORD=<unset>")
                                                    .arg(kUdid, QDir(rig.outputDir()).filePath(QStringLiteral("backup")))});
    }

    void aFailedBackupShowsItsTextAndSendsItsCode()
    {
        test::HttpDouble server;
        // Sends the telemetry to the local server, so that its request bodies can be read
        // afterwards.
        useServices(server.baseUrl());
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
        Rig rig;
        // The run stops at 30 % with exit code 151. Both numbers have to come back in the failure
        // event below.
        rig.tools.setBackupRun(QStringLiteral("backup"), {"[=]  30% Finished\n"}, 151);
        rig.start();
        rig.waitForScan();
        rig.home->backupPage()->backupButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.jobs.running(), waitMs());
        QCOMPARE(rig.jobs.state().phase, JobPhase::Failed);
        const QString shown = rig.home->backupPage()->heroCard()->resultLabel()->text();
        // Formatting the message with an empty reason gives its fixed beginning, so the check
        // holds whatever reason follows it.
        QVERIFY2(shown.startsWith(l10n::tr().homeStatusFailed(QString())), qPrintable(shown));
        // No snack bar after a backup.
        QCOMPARE(rig.snacks->currentText(), QString());
        // Events are posted in the background. Reading the server's requests before the count
        // reaches 0 could miss the last one.
        QTRY_COMPARE_WITH_TIMEOUT(Telemetry::pendingPosts(), 0, waitMs());
        QStringList bodies;
        for (const auto& r : server.requests())
            bodies << QString::fromUtf8(r.body);
        // Compares raw JSON text, so the order of the properties counts as well as their values.
        // The size check also catches an event sent twice.
        QVERIFY(bodies.filter(QStringLiteral("\"name\":\"sauvegarde_lancee\",\"properties\":{\"ios\":\"18.5\",\"premiere\":true,\"chiffree\":false,")).size() == 1);
        const QStringList failed = bodies.filter(QStringLiteral("\"name\":\"sauvegarde_echec\""));
        QCOMPARE(failed.size(), 1);
        // The match stops before the value of libre_go, which is left unchecked. The code and
        // percentage are those of the scripted run.
        QVERIFY2(failed[0].contains(QLatin1String("{\"ios\":\"18.5\",\"code\":151,\"pct\":30,\"duree_min\":0,\"libre_go\":")), qPrintable(failed[0]));
        // Detaches the services from the server while it still exists.
        useServices();
    }

    void restoresAnEncryptedBackup_data() { looks(); }
    void restoresAnEncryptedBackup()
    {
        setLook();
        Rig rig;
        // Made before start(), so that the library already lists the backup when it is opened.
        const QString path = restoreFixture(rig.outputDir(), kUdid, true);
        rig.tools.setBackupRun(QStringLiteral("restore"), {"[=]  50% Finished\n", "[=] 100% Finished\n"}, 0);
        rig.start();
        rig.waitForScan();
        rig.home->state().go(Page::Library);
        LibraryPage* library = rig.home->libraryPage();
        QVERIFY(library);
        QCOMPARE(library->tiles().size(), 1);
        library->tiles().first()->restoreButton()->click();
        // The phone is queried between the click and the dialog, so the dialog is not there at
        // once.
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog<RestoreDialog>(), waitMs());
        RestoreDialog* dialog = rig.dialog<RestoreDialog>();
        // An encrypted backup makes the dialog show the field and hold its button back until
        // something is typed.
        QVERIFY(dialog->passwordField()->isVisible());
        QVERIFY(!dialog->restoreButton()->isEnabled());
        QTest::keyClicks(dialog->passwordField(), kPassword);
        QVERIFY(dialog->restoreButton()->isEnabled());
        rig.capture(QStringLiteral("restore-dialog"));
        dialog->restoreButton()->click();
        QVERIFY(rig.jobs.running());
        QCOMPARE(rig.jobs.state().kind, JobKind::Restore);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.jobs.running(), waitMs());
        QCOMPARE(rig.jobs.state().phase, JobPhase::Succeeded);
        // A restore reports its end in a snack bar, unlike a backup, which leaves its result on
        // the card.
        QCOMPARE(rig.snacks->currentText(), l10n::tr().homeStatusRestoreDone());
        rig.capture(QStringLiteral("restore-done"));
        // The tool takes the folder that holds the backups, and finds the device's own by its UDID.
        const QString folder = QFileInfo(path).absolutePath();
        QCOMPARE(rig.backupCalls(), QStringList{QStringLiteral("-u | %1 | restore | --system | %2 || BACKUP_PASSWORD=%3")
                                                    .arg(kUdid, folder, kPassword)});
    }

    // The dialog's button waits for the password; a restore job started without one fails in the
    // snack bar and the status line, before the phone is asked anything.
    void anEncryptedRestoreWithoutPasswordFailsInTheSnackBar()
    {
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
        Rig rig;
        const QString path = restoreFixture(rig.outputDir(), kUdid, true);
        rig.start();
        rig.waitForScan();
        // Asks through the home screen directly, without going by the library tile.
        rig.home->askRestore(rig.home->state().backups().front());
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog<RestoreDialog>(), waitMs());
        // click() on a disabled button does nothing. The short wait after it gives a job started
        // by mistake time to show up.
        rig.dialog<RestoreDialog>()->restoreButton()->click();
        QTest::qWait(200);
        QVERIFY(rig.dialog<RestoreDialog>());
        QVERIFY(!rig.jobs.running());
        rig.dialog<RestoreDialog>()->cancelButton()->click();
        // Closing the dialog is not the end of the request: the job below is started only once the
        // home screen no longer counts itself as restoring.
        QTRY_VERIFY(!rig.home->state().restoring());
        // Passes an empty password, which is what a caller that skipped the dialog might do.
        // Starting succeeds, and the job then fails by itself with the reason.
        QVERIFY(rig.jobs.start(JobKind::Restore, kUdid, std::make_unique<RestoreJob>(rig.link(), path, kUdid, QString())));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.jobs.running(), waitMs());
        const QString expected = l10n::tr().homeStatusFailed(l10n::tr().backupPasswordRequired());
        QCOMPARE(rig.snacks->currentText(), expected);
        QCOMPARE(rig.home->backupPage()->heroCard()->resultLabel()->text(), expected);
        QVERIFY(rig.backupCalls().isEmpty());
    }

    void refusesARestoreOfANewerBackup_data() { looks(); }
    void refusesARestoreOfANewerBackup()
    {
        setLook();
        Rig rig;
        // The device runs 17.0; the sample backup was made on a newer version.
        QByteArray values = test::FakeTools::recordedValues(test::FakeTools::Style::v140, kUdid, QStringLiteral("Anna's iPhone"));
        // The recorded answers say 18.5. If that text changed, this replacement would find
        // nothing, and the version comparison below would fail.
        values.replace("ProductVersion: 18.5", "ProductVersion: 17.0");
        rig.tools.setInfo(kUdid, {}, values);
        // The folder carries another phone's identifier, so the dialog has two facts to report:
        // the phone's system is too old and the backup belongs to another device.
        restoreFixture(rig.outputDir(), QStringLiteral("00008030-OTHERPHONE0000"), false);
        rig.start();
        rig.waitForScan();
        const BackupListEntry b = rig.home->state().backups().front();
        // Checks the premise of the test: a negative result means that 17.0 is older than the
        // version in the backup.
        QVERIFY(cmpIos(QStringLiteral("17.0"), b.ios) < 0);
        rig.home->state().go(Page::Library);
        rig.home->libraryPage()->tiles().first()->restoreButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog<RestoreDialog>(), waitMs());
        RestoreDialog* dialog = rig.dialog<RestoreDialog>();
        QVERIFY(dialog->facts().tooOld && dialog->facts().otherDevice);
        QVERIFY(!dialog->restoreButton()->isEnabled());
        // The backup is not encrypted, so there is no password to ask for even though the restore
        // is refused.
        QVERIFY(!dialog->passwordField()->isVisible());
        rig.capture(QStringLiteral("restore-refused"));
        // The button is disabled, so this click has no effect, and the dialog is still there for
        // the cancel that follows.
        dialog->restoreButton()->click();
        dialog->cancelButton()->click();
        QVERIFY(!rig.dialog<RestoreDialog>());
        QVERIFY(!rig.jobs.running());
        QVERIFY(rig.backupCalls().isEmpty());
    }

    // A generated sample holds made-up data: its restore ends at the click, with the reason, before
    // the phone is asked anything, and the tile says what it is.
    void refusesToRestoreTheSample_data() { looks(); }
    void refusesToRestoreTheSample()
    {
        setLook();
        Rig rig;
        // Written with the default options, which keep the sample mark that the other fixtures
        // switch off.
        test::writeSampleBackup(rig.outputDir());
        BackupTile* tile = onlyTileOfTheLibrary(rig);
        QVERIFY(tile);
        // isVisibleTo() asks whether the badge would show if the tile did, so the result does not
        // depend on the tile being on screen.
        QVERIFY(tile->sampleBadge() && tile->sampleBadge()->isVisibleTo(tile));
        refusedBeforeAnyDeviceCall(rig, tile, l10n::tr().homeRestoreSampleRefused(), QStringLiteral("restore-sample"));
    }

    // A backup's folder is named after its phone's identifier: one whose name is not valid UTF-8 is
    // listed and opened by its own bytes, but no phone's, so its restore ends at the click with the
    // reason, before the phone is asked anything; the job refuses it too.
    void refusesToRestoreAFolderNameNoPhoneHas()
    {
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
        Rig rig;
        // Made under a plain name first and renamed below, because a QString cannot carry the raw
        // bytes of the final name.
        restoreFixture(rig.outputDir(), QStringLiteral("made"), false);
        const std::string root = QFile::encodeName(QDir(rig.outputDir()).filePath(QStringLiteral("backup"))).toStdString();
        // The bytes FF and FE do not occur in valid UTF-8. They follow the connected phone's real
        // identifier, so code that dropped or replaced them could take the folder for that phone's
        // backup.
        const std::string folder = root + "/" + kUdid.toStdString() + "\xff\xfe";
        QCOMPARE(std::rename((root + "/made").c_str(), folder.c_str()), 0);
        // Removes the folder by its raw bytes however the test ends. Declared after the rig, the
        // guard runs before the rig deletes its temporary folder.
        const auto removeFolder = qScopeGuard([&] { std::filesystem::remove_all(folder); });
        BackupTile* tile = onlyTileOfTheLibrary(rig);
        QVERIFY(tile);
        // Shows that the path kept in the list entry still leads to the folder on disk, although
        // its name is not valid text.
        QVERIFY(holdsManifest(tile->backup().path));
        refusedBeforeAnyDeviceCall(rig, tile, l10n::tr().homeRestoreNameRefused());
    }

    void aFindMyQueryThatFailsShowsASnackBar()
    {
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
        Rig rig;
        restoreFixture(rig.outputDir(), kUdid, false);
        rig.start();
        rig.waitForScan();
        // The tool is removed after the scan, so the phone is already known and shown. The query
        // made on the way to the dialog is then the one that fails.
        QVERIFY(QFile::remove(QDir(rig.tools.appDir()).filePath(QStringLiteral("ideviceinfo"))));
        rig.home->askRestore(rig.home->state().backups().front());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.snacks->currentText().isEmpty(), waitMs());
        QVERIFY(rig.snacks->currentText().startsWith(l10n::tr().homeStatusFailed(QString())));
        QVERIFY(!rig.dialog<RestoreDialog>());
    }

    void turnsEncryptionOff_data()
    {
        // "outcome" selects what the fake tool does. "reason" is the error word expected in the
        // telemetry event, and an empty one stands for success.
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("reason");
        QTest::newRow("light en, turned off") << false << QStringLiteral("en") << QStringLiteral("off") << QString();
        // Here the tool reports success and exits with 0, but the phone's setting does not change.
        QTest::newRow("dark fr, still on") << true << QStringLiteral("fr") << QStringLiteral("still") << QStringLiteral("toujours_actif");
        QTest::newRow("light fr, tool killed after the time-out") << false << QStringLiteral("fr") << QStringLiteral("hang") << QStringLiteral("delai");
    }

    void turnsEncryptionOff()
    {
        QFETCH(QString, outcome);
        QFETCH(QString, reason);
        test::HttpDouble server;
        // Set before the rig is started, so that the event sent at the end reaches this test's
        // server.
        useServices(server.baseUrl());
        setLook();
        Rig rig;
        // Only the hanging stand-in meets the short time-out; one that answers has room for a slow start.
        rig.encryptionOffTimeoutMs = outcome == QLatin1String("hang") ? 1500 : 30000 * test::slowdown();
        rig.tools.addReadableDevice(kUdid, QStringLiteral("Anna's iPhone"), true);
        // For "off" the script also rewrites the answer that the phone gives about its WillEncrypt
        // setting. For "still" it prints the same success line and leaves that answer alone, so
        // the expected failure shows that the setting is read back and the tool's word is not
        // enough.
        if (outcome == QLatin1String("hang"))
            rig.tools.setBackupRunHangs(QStringLiteral("encryption-off"));
        else
            rig.tools.setBackupRun(QStringLiteral("encryption-off"), {"Backup encryption has been disabled successfully.\n"}, 0, {},
                                   outcome == QLatin1String("off")
                                       ? QStringLiteral("printf 'WillEncrypt: false\\n' > '%1/info/%2/com.apple.mobile.backup.out'\n")
                                             .arg(rig.tools.stateDir(), kUdid)
                                       : QString());
        rig.start();
        rig.waitForScan();
        BackupPage* page = rig.home->backupPage();
        QCOMPARE(page->optionsCard()->encryptionRowName(), QStringLiteral("encrypts"));
        page->optionsCard()->disableEncryptionButton()->click();
        EncryptionDialog* dialog = rig.dialog<EncryptionDialog>();
        QVERIFY(dialog);
        QVERIFY(!dialog->disableButton()->isEnabled());
        QTest::keyClicks(dialog->passwordField(), kPassword);
        // Taken before the dialog starts its work. Success has to add exactly one scan, and a
        // failure none.
        const int scansBefore = rig.tools.calls(QStringLiteral("idevice_id")).size();
        // The Return key in the field does the same as the dialog's button.
        QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
        QVERIFY(dialog->isWorking());
        QVERIFY(!dialog->cancelButton()->isEnabled());
        // Neither Escape nor the barrier closes it while it works, and the UI keeps running.
        QTest::keyClick(dialog->passwordField(), Qt::Key_Escape);
        QVERIFY(rig.dialog<EncryptionDialog>());
        rig.capture(QStringLiteral("encryption-working"));
        if (outcome == QLatin1String("off")) {
            // The dialog closes first. The row changes from "encrypts" to "switch" only when the
            // scan that follows has read the new setting, hence the second wait.
            QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog<EncryptionDialog>(), waitMs());
            QTRY_COMPARE_WITH_TIMEOUT(page->optionsCard()->encryptionRowName(), QStringLiteral("switch"), waitMs());
            QCOMPARE(rig.tools.calls(QStringLiteral("idevice_id")).size(), scansBefore + 1);
        } else {
            // The dialog stays open on failure, so the pointer taken earlier is still usable here.
            // The success branch asks the rig again instead of using it after closing.
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->isWorking(), waitMs());
            QVERIFY(rig.dialog<EncryptionDialog>());
            QCOMPARE(dialog->error(), std::optional<QString>(l10n::tr().homeDisableEncryptionFailed()));
            QVERIFY(dialog->cancelButton()->isEnabled());
            rig.capture(QStringLiteral("encryption-failed"));
            QCOMPARE(rig.tools.calls(QStringLiteral("idevice_id")).size(), scansBefore);
        }
        // One call in all three rows: neither the unchanged setting nor the time-out leads to a
        // second attempt.
        QCOMPARE(rig.backupCalls(), QStringList{QStringLiteral("-u | %1 | encryption | off || BACKUP_PASSWORD=%2").arg(kUdid, kPassword)});
        QTRY_COMPARE_WITH_TIMEOUT(Telemetry::pendingPosts(), 0, waitMs());
        QStringList bodies;
        for (const auto& r : server.requests())
            bodies << QString::fromUtf8(r.body);
        // The two forms differ after "ios": a failure names its error there, a success goes
        // straight on to "source". For the hanging tool the text holds "erreur":"delai".
        const QString expected = reason.isEmpty()
                                     ? QStringLiteral("{\"name\":\"chiffrement_desactive\",\"properties\":{\"ok\":true,\"ios\":\"18.5\",\"source\"")
                                     : QStringLiteral("{\"name\":\"chiffrement_desactive\",\"properties\":{\"ok\":false,\"ios\":\"18.5\",\"erreur\":\"%1\",").arg(reason);
        QCOMPARE(bodies.filter(expected).size(), 1);
        useServices();
    }

    // Encryption turned on by a backup, then off in the dialog: the next backup is plain, and the
    // password just removed is gone from the page.
    void aBackupAfterTurningEncryptionOffStaysPlain()
    {
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
        Theme::instance().apply(Brightness::Light);
        Rig rig;
        const QTemporaryDir sampleHome;
        const QString sample = test::writeSampleBackup(sampleHome.path(), {.sampleMark = false});
        const QString destination = QDir(rig.outputDir()).filePath(QStringLiteral("backup"));
        // The file from which the fake phone answers about its backup settings. The scripts for
        // turning encryption on and off write to it, so later scans see the phone change as a real
        // one would.
        const QString setting = QStringLiteral("%1/info/%2/com.apple.mobile.backup.out").arg(rig.tools.stateDir(), kUdid);
        rig.tools.setBackupRun(QStringLiteral("encryption-on"), {"Backup encryption has been enabled successfully.\n"}, 0, {},
                               QStringLiteral("printf 'WillEncrypt: true\\n' > '%1'\n").arg(setting));
        rig.tools.setBackupRun(QStringLiteral("encryption-off"), {"Backup encryption has been disabled successfully.\n"}, 0, {},
                               QStringLiteral("printf 'WillEncrypt: false\\n' > '%1'\n").arg(setting));
        rig.tools.setBackupRun(
            QStringLiteral("backup"), {"[=] 100% Finished\n"}, 0, {},
            QStringLiteral("mkdir -p '%1/%2' && cp '%3'/Info.plist '%3'/Manifest.plist '%3'/Manifest.db '%1/%2/'\n")
                .arg(destination, kUdid, sample));
        rig.start();
        rig.waitForScan();
        BackupPage* page = rig.home->backupPage();
        OptionsCard* options = page->optionsCard();
        options->encryptionSwitch()->click();
        QTest::keyClicks(options->passwordField(), kPassword);
        page->backupButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.jobs.running(), 20000);
        QCOMPARE(rig.jobs.state().phase, JobPhase::Succeeded);
        // The page learns from a scan that the phone now encrypts. Asking for one here avoids
        // waiting for the ten-minute poll.
        rig.home->state().refreshDevices();
        QTRY_COMPARE_WITH_TIMEOUT(options->encryptionRowName(), QStringLiteral("encrypts"), 20000);

        options->disableEncryptionButton()->click();
        EncryptionDialog* dialog = rig.dialog<EncryptionDialog>();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->passwordField(), kPassword);
        QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog<EncryptionDialog>(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(options->encryptionRowName(), QStringLiteral("switch"), 20000);
        // The request and the password exist twice, in the widgets and in the state behind them.
        // Both have to be cleared, or the next backup could turn encryption on again with the old
        // password.
        QVERIFY(!options->encryptionSwitch()->isChecked());
        QVERIFY(!options->passwordShown());
        QCOMPARE(options->passwordField()->text(), QString());
        QVERIFY(!rig.home->state().encryptionRequested());
        QCOMPARE(rig.home->state().encryptionPassword(), QString());
        rig.capture(QStringLiteral("after-encryption-off"));

        QVERIFY(page->backupButton()->isEnabled());
        page->backupButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.jobs.running(), 20000);
        QCOMPARE(rig.jobs.state().phase, JobPhase::Succeeded);
        const QStringList calls = argvOf(rig.backupCalls());
        // Four calls in order: on, backup, off, backup. A fifth, another "encryption | on" before
        // the last backup, would mean that the old request had survived.
        QCOMPARE(calls, (QStringList{QStringLiteral("-u | %1 | encryption | on").arg(kUdid),
                                     QStringLiteral("-u | %1 | backup | --full | %2").arg(kUdid, destination),
                                     QStringLiteral("-u | %1 | encryption | off").arg(kUdid),
                                     QStringLiteral("-u | %1 | backup | --full | %2").arg(kUdid, destination)}));
        // The arguments of both backups are the same, so the environment is what shows that the
        // last run got no password.
        QCOMPARE(rig.backupCalls().last(),
                 QStringLiteral("-u | %1 | backup | --full | %2 || BACKUP_PASSWORD=<unset>").arg(kUdid, destination));
    }

    void pairingOutcomes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // An error that none of the three known messages covers. Its own text is used as the
        // expected message in the last row.
        const QByteArray refused = "ERROR: Could not connect to lockdownd, error code -3";
        // "message" is a key in the first four rows ("success", "trust" or "unlock") and is
        // translated in the test, once the row's language is set.
        QTest::newRow("light en, paired") << false << "en" << QByteArray("SUCCESS: Paired with device " + kUdid.toUtf8()) << 0 << "success";
        QTest::newRow("dark en, trust dialog")
            << true << "en" << QByteArray("ERROR: Please accept the trust dialog on the screen of device " + kUdid.toUtf8() + ", then attempt to pair again.") << 1 << "trust";
        QTest::newRow("dark fr, passcode set")
            << true << "fr" << QByteArray("ERROR: Could not validate with device " + kUdid.toUtf8() + " because a passcode is set. Please enter the passcode on the device and retry.") << 1 << "unlock";
        // A denied trust dialog leads to the same advice as one not answered yet.
        QTest::newRow("dark en, denied") << true << "en" << QByteArray("ERROR: Device " + kUdid.toUtf8() + " said that the user denied the trust dialog.") << 1 << "trust";
        QTest::newRow("light fr, other refusal") << false << "fr" << refused << 1 << QString::fromUtf8(refused);
    }

    void pairingOutcomes()
    {
        setLook();
        QFETCH(QByteArray, out);
        QFETCH(int, code);
        QFETCH(QString, message);
        const l10n::AppLocalizations& t = l10n::tr();
        // Turns the key into the text of the current language. Anything else is taken as the
        // tool's own output and goes into the general failure message.
        const QString expected = message == QLatin1String("success") ? t.homePairSuccess()
                                 : message == QLatin1String("trust") ? t.homePairTrust()
                                 : message == QLatin1String("unlock") ? t.homePairUnlock()
                                                                      : t.homePairFailed(message);
        Rig rig;
        // A locked phone: listed, but its values cannot be read.
        rig.tools.setInfo(kUdid, {}, {}, 1);
        // The phone's values fail in general, and this single key says why: the phone is locked.
        rig.tools.setKey(kUdid, QStringLiteral("DeviceName"), {}, 1, "ERROR: Could not connect to lockdownd: Password protected (-17)\n");
        // The checks between the click and the snack bar need the pairing to be still running, so
        // it must not answer at once.
        rig.tools.setPair(out + '\n', code, {}, 0.8);
        rig.start();
        rig.waitForScan();
        BackupPage* page = rig.home->backupPage();
        QCOMPARE(page->shownName(), QStringLiteral("problem"));
        QVERIFY(page->pairButton() && page->retryButton());
        rig.capture(QStringLiteral("locked"));
        // Counted after the first scan, so that the one scan following the pairing can be told
        // apart from it.
        const int scans = rig.tools.calls(QStringLiteral("idevice_id")).size();
        page->pairButton()->click();
        QVERIFY(!page->pairButton()->isEnabled());
        // A turning spinner in place of the icon, white on the accent, in both themes.
        ButtonSpinner* spinner = page->actionSpinner();
        QVERIFY(spinner && spinner->isSpinning());
        // The angle is read twice with the event loop running in between, since a spinner that is
        // shown but stands still would pass the check above.
        const qreal angle = spinner->angle();
        QTRY_VERIFY_WITH_TIMEOUT(spinner->angle() != angle, waitMs());
        const QImage button = page->pairButton()->grab().toImage();
        const QPoint mid(button.width() / 2, button.height() / 2);
        // A point near the left edge at half height, clear of icon and label. Setting the alpha
        // bits makes the comparison one of colour alone.
        QCOMPARE(QColor(button.pixel(4, mid.y())).rgb() | 0xFF000000, QColor::fromRgba(kAccentRgb).rgb());
        // The icon's place, left of the label.
        int white = 0;
        // Each nearly white pixel in the columns 12 to 33 adds 1, the comparison counting as 0 or
        // 1. In a button 40 pixels high that is 880 pixels looked at, of which more than 20 have
        // to be white.
        for (int y = 0; y < button.height(); ++y)
            for (int x = 12; x < 34; ++x)
                white += qGray(button.pixel(x, y)) > 235;
        QVERIFY2(white > 20, qPrintable(QString::number(white)));
        rig.capture(QStringLiteral("pairing"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.snacks->currentText(), expected, waitMs());
        // The scan after the pairing has to finish before the calls are counted and the button is
        // checked.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.home->state().scanning(), waitMs());
        QCOMPARE(rig.tools.calls(QStringLiteral("idevicepair")), QStringList{QStringLiteral("-u | %1 | pair").arg(kUdid)});
        // A scan follows at once.
        QCOMPARE(rig.tools.calls(QStringLiteral("idevice_id")).size(), scans + 1);
        QVERIFY(page->pairButton()->isEnabled());
        rig.capture(QStringLiteral("paired"));
    }

    // A scan that began while the pairing ran ends after it: its answer ("detected but unreadable")
    // is not shown, and the scan asked for after the pairing shows what the pairing achieved.
    void theScanAfterAPairingShowsWhatItAchieved()
    {
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
        Theme::instance().apply(Brightness::Light);
        Rig rig;
        rig.tools.setInfo(kUdid, {}, {}, 1);
        rig.tools.setKey(kUdid, QStringLiteral("DeviceName"), {}, 1, "ERROR: Could not connect to lockdownd: Password protected (-17)\n");
        rig.tools.setPair("SUCCESS: Paired with device " + kUdid.toUtf8() + '\n', 0, {}, 0.5);
        rig.start();
        rig.waitForScan();
        BackupPage* page = rig.home->backupPage();
        QCOMPARE(page->shownName(), QStringLiteral("problem"));
        // The last question of a scan, why the phone cannot be read, answers slowly.
        rig.tools.setInfoDelay(kUdid, QStringLiteral("key-DeviceName"), 2.0);
        // Counts how often a scan has asked for the name alone, the question it puts to find out
        // why the phone cannot be read.
        auto lockQuestions = [&] { return rig.tools.calls(QStringLiteral("ideviceinfo")).filter(QStringLiteral("-k | DeviceName")).size(); };
        // The first scan has already asked, so the test waits for the count to rise above this
        // value, not above 0.
        const qsizetype asked = lockQuestions();
        page->pairButton()->click();
        // The poll's tick comes while the pairing runs.
        rig.home->state().tick();
        // The older scan overlaps the pairing from here on.
        QVERIFY(rig.home->state().scanning());
        // Once this question is out, the older scan is bound to end with "unreadable", whatever
        // the pairing does meanwhile. The extra 300 ms let the tool get into its delay.
        QTRY_VERIFY_WITH_TIMEOUT(lockQuestions() > asked, 20000);
        QTest::qWait(300);
        // The pairing makes the phone readable; the older scan is already past its first question.
        rig.tools.addReadableDevice(kUdid, QStringLiteral("Anna's iPhone"));
        // The delay is meant for the older scan, which is already in it. Without the file the next
        // scan answers quickly.
        QFile::remove(QStringLiteral("%1/info/%2/key-DeviceName.delay").arg(rig.tools.stateDir(), kUdid));
        QTRY_COMPARE_WITH_TIMEOUT(rig.snacks->currentText(), l10n::tr().homePairSuccess(), 20000);
        QStringList shown;
        // Records the page at each change from the pairing's success on. Checking the final page
        // alone would miss a short return to "problem" caused by the late answer.
        connect(&rig.home->state(), &HomeScreenState::changed, this, [&] { shown << page->shownName(); });
        QTRY_VERIFY_WITH_TIMEOUT(shown.contains(QStringLiteral("device")), 20000);
        QVERIFY2(!shown.contains(QStringLiteral("problem")), qPrintable(shown.join(u',')));
        QCOMPARE(page->shownName(), QStringLiteral("device"));
        QVERIFY(rig.home->state().currentDevice());
        rig.capture(QStringLiteral("after-pairing"));
    }

    void repeatedRestoreClicksAskOnceAndRestoreOnce_data() { looks(); }
    void repeatedRestoreClicksAskOnceAndRestoreOnce()
    {
        setLook();
        Rig rig;
        // Not encrypted, so the dialog's button can be pressed without a password.
        restoreFixture(rig.outputDir(), kUdid, false);
        // Find My is read for a while, as on a real phone, before the dialog opens.
        rig.tools.setInfoDelay(kUdid, QStringLiteral("com.apple.fmip"), 1.0);
        rig.tools.setBackupRun(QStringLiteral("restore"), {"[=]  50% Finished\n", "[=] 100% Finished\n"}, 0);
        rig.start();
        rig.waitForScan();
        rig.home->state().go(Page::Library);
        BackupTile* tile = rig.home->libraryPage()->tiles().first();
        QPushButton* restore = tile->restoreButton();
        // Four real mouse clicks, about 40 ms apart, all while the first one's query is still
        // being answered. Each would open its own dialog if the button did not refuse them.
        for (int i = 0; i < 4; ++i) {
            QTest::mouseClick(restore, Qt::LeftButton);
            QTest::qWait(40);
        }
        // Disabled and turning from the first click on.
        QVERIFY(!restore->isEnabled());
        QVERIFY(tile->restoreWorking());
        rig.capture(QStringLiteral("restore-checking"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog<RestoreDialog>(), waitMs());
        // Long enough for the checks of any further click to have ended.
        QTest::qWait(1500);
        // dialog() sees the top overlay alone, so the depth is what shows that no second dialog
        // lies beneath it.
        QCOMPARE(rig.overlays->depth(), 1);
        rig.dialog<RestoreDialog>()->restoreButton()->click();
        QVERIFY(rig.jobs.running());
        QVERIFY(!restore->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.jobs.running(), waitMs());
        // A dialog left behind would restore the phone a second time.
        for (int guard = 0; guard < 4 && rig.dialog<RestoreDialog>(); ++guard) {
            rig.dialog<RestoreDialog>()->restoreButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(!rig.jobs.running(), waitMs());
        }
        // The bars around the word match it as an argument of its own, not as part of a path.
        QCOMPARE(argvOf(rig.backupCalls()).filter(QStringLiteral("| restore |")).size(), 1);
        // Find My read once for the dialog, once more by the restore run itself.
        QCOMPARE(rig.tools.calls(QStringLiteral("ideviceinfo")).filter(QStringLiteral("com.apple.fmip")).size(), 2);
        // The tile is usable again after the job, so a further restore can be asked for.
        QVERIFY(restore->isEnabled());
        QVERIFY(!tile->restoreWorking());
    }

    void aConfirmationThatCameTooLateDoesNothing_data()
    {
        // "dialog" names the one left open, "change" what happens behind it before it is
        // confirmed.
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("change");
        QTest::newRow("restore, a job runs") << "restore" << "job";
        QTest::newRow("restore, the phone unplugged") << "restore" << "unplugged";
        QTest::newRow("restore, the phone updated") << "restore" << "updated";
        QTest::newRow("restore, the backup gone") << "restore" << "backup";
        // Removed while the dialog was open, with no listing since: the folder itself is looked at.
        QTest::newRow("restore, the backup gone unlisted") << "restore" << "backup unlisted";
        QTest::newRow("encryption off, a job runs") << "encryption" << "job";
        QTest::newRow("encryption off, the phone unplugged") << "encryption" << "unplugged";
    }
    void aConfirmationThatCameTooLateDoesNothing()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, change);
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
        Theme::instance().apply(Brightness::Light);
        const l10n::AppLocalizations& t = l10n::tr();
        Rig rig;
        const bool restore = dialog == QLatin1String("restore");
        // The entry for turning encryption off is there only for a phone that encrypts, so that
        // dialog needs another default phone.
        if (!restore)
            rig.tools.addReadableDevice(kUdid, QStringLiteral("Anna's iPhone"), true);
        const QString backup = restoreFixture(rig.outputDir(), kUdid, false);
        // Both tools are scripted to succeed, so a confirmation that went through would leave a
        // call in the log.
        rig.tools.setBackupRun(QStringLiteral("restore"), {"[=] 100% Finished\n"}, 0);
        rig.tools.setBackupRun(QStringLiteral("encryption-off"), {"Backup encryption has been disabled successfully.\n"}, 0);
        rig.start();
        rig.waitForScan();
        // The common type of both dialogs, which lets the second half of the test treat them
        // alike.
        PasswordDialog* shown = nullptr;
        if (restore) {
            rig.home->state().go(Page::Library);
            rig.home->libraryPage()->tiles().first()->restoreButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(rig.dialog<RestoreDialog>(), waitMs());
            shown = rig.dialog<RestoreDialog>();
        } else {
            rig.home->backupPage()->optionsCard()->disableEncryptionButton()->click();
            shown = rig.dialog<EncryptionDialog>();
            QVERIFY(shown);
            // With the password typed the button is ready, so the change behind the dialog is the
            // one thing left to stop it.
            QTest::keyClicks(shown->passwordField(), kPassword);
        }

        // Holds for the unplugged and the updated phone. The other changes replace it below.
        QString reason = t.homeFlowDeviceChanged();
        if (change == QLatin1String("job")) {
            // A job of another kind occupies the controller, which runs one at a time, so the
            // dialog's own job has to be refused.
            QVERIFY(rig.jobs.start(JobKind::Backup, kUdid, std::make_unique<PreparedJob>(30)));
            reason = t.homeFlowJobRunning();
        } else if (change.startsWith(QLatin1String("backup"))) {
            QVERIFY(QDir(backup).removeRecursively());
            // Reads the list again for "backup" alone. For "backup unlisted" the entry stays in
            // memory although its folder is gone.
            if (change == QLatin1String("backup"))
                rig.home->state().loadBackups();
            reason = t.homeFlowBackupChanged();
        } else {
            if (change == QLatin1String("unplugged")) {
                rig.tools.setDeviceList({});
            } else {
                QByteArray values = test::FakeTools::recordedValues(test::FakeTools::Style::v140, kUdid, QStringLiteral("Anna's iPhone"));
                // Same phone, same identifier, newer system: what the dialog compared when it
                // opened no longer holds, so the change counts like a swap of the phone.
                values.replace("ProductVersion: 18.5", "ProductVersion: 18.6");
                rig.tools.setInfo(kUdid, {}, values);
            }
            // The count has to rise and the scanning has to end. Waiting for the end alone could
            // be satisfied before the new scan had begun.
            const int scans = rig.tools.calls(QStringLiteral("idevice_id")).size();
            rig.home->state().refreshDevices();
            QTRY_VERIFY_WITH_TIMEOUT(rig.tools.calls(QStringLiteral("idevice_id")).size() > scans && !rig.home->state().scanning(), waitMs());
        }
        shown->primaryButton()->click();
        // Nothing ran; the dialog stays and says why.
        QCOMPARE(rig.overlays->depth(), 1);
        QCOMPARE(shown->error(), std::optional<QString>(reason));
        QVERIFY(shown->errorShown());
        // Gives a run started by mistake time to reach the log.
        QTest::qWait(200);
        QVERIFY(rig.backupCalls().isEmpty());
        if (change == QLatin1String("job"))
            QCOMPARE(rig.jobs.state().kind, JobKind::Backup);
        else
            QVERIFY(!rig.jobs.running());
        // The tile of a backup that is gone goes with it.
        if (change.startsWith(QLatin1String("backup")))
            QTRY_VERIFY_WITH_TIMEOUT(rig.home->state().backups().empty(), waitMs());
        rig.capture(QStringLiteral("too-late-") + dialog + u'-' + change);
        // Ends the prepared job of the "job" rows before the rig is destroyed.
        rig.jobs.cancel();
    }

    void theReportOpensBesideTheSidebarDuringABackup_data() { looks(); }
    void theReportOpensBesideTheSidebarDuringABackup()
    {
        QFETCH(bool, dark);
        QFETCH(QString, language);
        // The application picks its language from this list, so setLook() is not used here. The
        // lambda keeps its own copy of the language because it is called later.
        useServices(QString(), [language] { return QStringList{language}; });
        Rig rig;
        test::writeSampleBackup(rig.outputDir());
        QList<QByteArray> chunks{"[=]  10% Finished\n", "[===]  35% Finished\n"};
        // Makes 62 chunks that stop at 35 %. The run has to outlast opening and loading the
        // report, since the job is checked as still running after that.
        for (int i = 0; i < 60; ++i)
            chunks << "[===]  35% Finished\n";
        rig.tools.setBackupRun(QStringLiteral("backup"), chunks, 0);
        // Set by the builder below, which the application calls to make its home screen.
        HomeScreen* home = nullptr;
        // Declared after the rig, so the application and its screens are destroyed first, while
        // the tools, desktop and settings they use still exist.
        MessageExplorerApp root(std::make_unique<FixedSystemTheme>(dark), [&](AppNavigator& nav) {
            HomeScreenDeps deps = rig.deps();
            // The navigator's controller replaces the rig's, so progress is read from
            // root.navigator().jobs() below and rig.jobs stays idle.
            deps.jobs = &nav.jobs();
            deps.makeReportScreen = HomeScreenDeps::reportScreensOf(nav);
            home = new HomeScreen(std::move(deps), *rig.settings);
            home->follow(nav);
            return home;
        });
        root.resize(1280, 800);
        root.show();
        QTRY_VERIFY_WITH_TIMEOUT(home->state().lastScan() && !home->state().scanning(), waitMs());
        JobController& jobs = root.navigator().jobs();
        home->backupPage()->backupButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(jobs.state().percent >= 35, waitMs());

        home->state().go(Page::Library);
        home->libraryPage()->tiles().first()->exploreButton()->click();
        ReportScreen* reportScreen = root.navigator().reportScreen();
        QVERIFY(reportScreen);
        // A spy sees only signals sent after it was set up, so it is put in place before the event
        // loop runs again.
        QSignalSpy loaded(reportScreen, &ReportScreen::loaded);
        // The explorer is the content beside the sidebar, whose progress stays in view.
        QCOMPARE(root.navigator().current(), reportScreen);
        QCOMPARE(home->framedReport(), reportScreen);
        QVERIFY(home->isVisible() && home->sidebar()->isVisible());
        QVERIFY(home->sidebar()->progressPanel()->isVisible());
        QVERIFY(reportScreen->isVisible());
        // Compares in the home screen's coordinates: the report's left edge has to lie to the
        // right of the sidebar.
        QVERIFY(reportScreen->mapTo(home, QPoint(0, 0)).x() > home->sidebar()->geometry().right());
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), waitMs());
        QVERIFY(jobs.running());
        QTest::qWait(300);
        QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        QVERIFY(renderAtPixelRatio2(root.surface())
                    .save(QDir(QStringLiteral(TW_BINARY_DIR)).filePath(QStringLiteral("tests/workflow-explorer-during-backup-%1.png").arg(tag))));

        // Back leads to the library beside the same sidebar.
        QPointer<ReportScreen> gone = reportScreen;
        // Sends the header's signal directly, as its back button would.
        emit reportScreen->header()->back();
        QTRY_VERIFY_WITH_TIMEOUT(home->libraryPage(), waitMs());
        // The pointer turns null when the report is deleted, so this waits for the screen to be
        // freed and not merely hidden.
        QTRY_VERIFY_WITH_TIMEOUT(!gone, waitMs());
        QVERIFY(home->sidebar()->progressPanel()->isVisible());
        // Lets the job finish before the application is destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!jobs.running(), waitMs());
    }

    // The home screen built again for a new language starts from the last scan: the phone stays on
    // the card and the page, and the entries below the card stay where they were, while the first
    // scan of the new screen still runs.
    void aLanguageChangeKeepsThePhoneShown()
    {
        useServices(QString(), [] { return QStringList{QStringLiteral("en")}; });
        Rig rig;
        HomeScreen* home = nullptr;
        // The builder runs again for the new language and overwrites "home", so code below has to
        // read that pointer afresh after the change.
        MessageExplorerApp root(std::make_unique<FixedSystemTheme>(false), [&](AppNavigator& nav) {
            HomeScreenDeps deps = rig.deps();
            deps.jobs = &nav.jobs();
            // The last scan is kept in the navigator's memory, which outlives a single home
            // screen. Without it the new screen would start with no phone until its own scan had
            // ended.
            deps.state.memory = nav.deviceMemory();
            home = new HomeScreen(std::move(deps), *rig.settings);
            return home;
        });
        root.resize(1280, 800);
        root.show();
        QTRY_VERIFY_WITH_TIMEOUT(home->state().lastScan() && !home->state().scanning(), 20000);
        QCOMPARE(home->backupPage()->shownName(), QStringLiteral("device"));
        // Layout changes are posted as events. Delivering them first gives the position that
        // belongs to the present content, not the one before it.
        auto settingsEntryY = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return home->sidebar()->navItem(Page::Settings)->mapTo(home, QPoint(0, 0)).y();
        };
        const int y = settingsEntryY();
        // The scans of the new screen answer slowly, as on a busy machine.
        rig.tools.setInfoDelay(kUdid, {}, 3.0);
        // Kept for comparing addresses. It is not used to reach the old screen, which may be gone
        // after the change.
        const HomeScreen* first = home;
        QVERIFY(l10n::LocaleController::instance().set(QStringLiteral("de")));
        // The screen is rebuilt through the event loop, not inside set().
        QTRY_VERIFY(home != first);
        QCOMPARE(l10n::tr().localeName(), QStringLiteral("de"));
        // Reads "home" at each call and so checks the new screen. The position of the settings
        // entry shows whether the device card kept its height: a card without details or storage
        // meter would be shorter and move the entry up.
        auto phoneShown = [&] {
            DeviceCard* card = home->sidebar()->deviceCard();
            QCOMPARE(card->title()->text(), QStringLiteral("Anna's iPhone"));
            QVERIFY(card->detailsButton()->isVisibleTo(card));
            QVERIFY(card->storageMeter()->isVisibleTo(card));
            QCOMPARE(home->backupPage()->shownName(), QStringLiteral("device"));
            QCOMPARE(home->backupPage()->backupButton()->text(), l10n::tr().homeStartBackup());
            QCOMPARE(settingsEntryY(), y);
        };
        // As first built, then while its first scan runs.
        phoneShown();
        // Makes sure that the second check falls into the running scan, which the delayed answers
        // keep going.
        QTRY_VERIFY_WITH_TIMEOUT(home->state().scanning(), 20000);
        phoneShown();
        QTRY_VERIFY_WITH_TIMEOUT(!home->state().scanning(), 20000);
        QCOMPARE(home->backupPage()->shownName(), QStringLiteral("device"));
        QCOMPARE(settingsEntryY(), y);
        QVERIFY(renderAtPixelRatio2(root.surface())
                    .save(QDir(QStringLiteral(TW_BINARY_DIR)).filePath(QStringLiteral("tests/workflow-after-language-change.png"))));
    }

    // On Linux the page names what to install, the libimobiledevice tools of 1.4.0 or newer: no
    // reinstall of the program, no macOS command.
    void missingOrOldToolsSayWhatToInstall_data()
    {
        // "tools" is the version the fake tools report, and an empty one means that they are not
        // installed.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("tools");
        for (const char* language : {"en", "de"}) {
            // The tools of Debian 12.
            QTest::newRow(qPrintable(QStringLiteral("%1, too old").arg(QLatin1String(language)))) << language << "1.3.0";
            QTest::newRow(qPrintable(QStringLiteral("%1, missing").arg(QLatin1String(language)))) << language << "";
        }
    }
    void missingOrOldToolsSayWhatToInstall()
    {
        QFETCH(QString, language);
        QFETCH(QString, tools);
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(language)));
        Theme::instance().apply(Brightness::Light);
        Rig rig;
        if (tools.isEmpty()) {
            // Removes the four tools one by one, and each removal has to succeed, since a tool
            // left behind would make a different case.
            for (const char* name : {"idevice_id", "ideviceinfo", "idevicepair", "idevicebackup2"})
                QVERIFY(QFile::remove(QDir(rig.tools.appDir()).filePath(QString::fromLatin1(name))));
        } else {
            // Installs the tools a second time over the rig's default ones, now with the old
            // version.
            rig.tools.installTools(tools);
        }
        rig.start();
        rig.waitForScan();
        BackupPage* page = rig.home->backupPage();
        QCOMPARE(page->shownName(), QStringLiteral("problem"));
        const l10n::AppLocalizations& t = l10n::tr();
        const QString message = page->problemState()->messageLabel()->text();
        if (tools.isEmpty()) {
            QCOMPARE(page->problemState()->titleLabel()->text(), t.deviceToolMissingTitle());
            QCOMPARE(message, t.homeMissingToolsLinux());
        } else {
            QCOMPARE(page->problemState()->titleLabel()->text(), t.deviceToolTooOldTitle());
            // The message for old tools also contains the version that was found.
            QCOMPARE(message, t.deviceToolTooOldLinux(tools));
        }
        // Whatever the language, the text has to name the package, the lowest version and a tool
        // the user can look for.
        for (const char* named : {"libimobiledevice", "1.4.0", "idevicebackup2"})
            QVERIFY2(message.contains(QLatin1String(named)), qPrintable(message));
        QVERIFY2(!message.contains(QLatin1String("brew")), qPrintable(message));
        QVERIFY2(message != t.homeMissingFilesWindows(), qPrintable(message));
        rig.capture(QStringLiteral("tools"));
    }

    void theInstallEndsAtTheCopyDialog_data() { looks(); }
    void theInstallEndsAtTheCopyDialog()
    {
        setLook();
        Rig rig;
        // An Apple phone on USB, but no service to reach it; no winget or reg on the path.
        rig.tools.setDeviceList({}, 255, "ERROR: Unable to retrieve device list!\n");
        // The phone is seen on USB while listing devices fails. The two together make the page
        // offer an installation instead of asking for a phone.
        rig.tools.plugAppleDevice();
        rig.start();
        rig.waitForScan();
        BackupPage* page = rig.home->backupPage();
        QCOMPARE(page->shownName(), QStringLiteral("problem"));
        QVERIFY(page->installButton() && page->itunesButton());
        rig.capture(QStringLiteral("apple-missing"));
        page->installButton()->click();
        // The dialog comes at the end of a chain: no installer is found, the download page is
        // tried, and the fake desktop reports that it could not be opened.
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog<OpenUrlDialog>(), waitMs());
        OpenUrlDialog* dialog = rig.dialog<OpenUrlDialog>();
        QCOMPARE(dialog->address(), itunesDownloadUrl());
        // The link was handed to the desktop exactly once before the dialog offered it for
        // copying.
        QCOMPARE(rig.desktop.opened, QList<QUrl>{QUrl(itunesDownloadUrl())});
        QVERIFY(page->installButton()->isEnabled());
        rig.capture(QStringLiteral("copy-link"));
        dialog->copyButton()->click();
        QCOMPARE(rig.desktop.copied, QStringList{itunesDownloadUrl()});
        // Copying leaves the dialog open, so the address can still be read. Closing it is a
        // separate step.
        QVERIFY(rig.dialog<OpenUrlDialog>());
        dialog->closeButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog<OpenUrlDialog>(), waitMs());
        // No snack bar follows the copy dialog.
        QTest::qWait(100);
        QCOMPARE(rig.snacks->currentText(), QString());
    }
};

// Provides main() with the application object that widgets need. The generated include after it is
// required because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestWorkflows)
#include "tst_workflows.moc"
