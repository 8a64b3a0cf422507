/*
 * Checks what survives when screens are replaced: a running job across a language change, the home
 * screen behind a report, and the backup path and device name of a reopened report. Each test
 * starts from reset process services, builds a MessageExplorerApp and works through its navigator.
 * FakeJob leaves the job's signals to the test, and emptyLoader counts reads instead of reading a
 * backup. QPointers watch the old screens go, and the QTRY checks run the event loop until that
 * has happened.
 */
#include "AppNavigator.h"
#include "MessageExplorerApp.h"
#include "jobs/JobController.h"
#include "l10n/LocaleController.h"
#include "platform/SystemTheme.h"
#include "services/ProcessServices.h"
#include "screens/report/ReportHeader.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

using namespace tw;

namespace {

class FakeSystemTheme final : public SystemTheme {
public:
    FakeSystemTheme() : SystemTheme(false) {}
};

// A backup that runs until the test says how it ends.
class FakeJob final : public Job {
public:
    using Job::Job;
    // Returns at once and signals nothing, so the job's progress and end come only from what the
    // test emits.
    void start() override { ++started; }
    void cancel() override { emit failed(QString()); }
    int started = 0;
};

// The lambda keeps the pointer and writes through it on each read, so the counter must outlive the
// loader. The tests declare it before the root object, which is therefore destroyed first.
ReportLoader emptyLoader(int* reads)
{
    ReportLoader l;
    l.findDir = [](const QString& path) { return std::optional<QString>(path); };
    l.keysFor = [](const QString&) { return EncryptedContentOpener(); };
    l.read = [reads](const QString&, const EncryptedContentOpener&) {
        ++*reads;
        return BackupResult();
    };
    return l;
}

}

class TestNavigator : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;

private slots:
    void init()
    {
        // The file is named after the running test, e.g. opensAndClosesTheReport.ini, so a
        // language stored by one test does not reach the next.
        ProcessServices::reset({.preferenceFile = _dir.filePath(QStringLiteral("%1.ini").arg(QTest::currentTestFunction())),
                                .preferredLocales = [] { return QStringList{"en_US"}; }});
    }

    void jobSurvivesALanguageChange()
    {
        int built = 0;
        MessageExplorerApp root(std::make_unique<FakeSystemTheme>(), [&](AppNavigator&) {
            ++built;
            return new QWidget;
        });
        AppNavigator& nav = root.navigator();
        QPointer<QWidget> firstHome = nav.home();
        auto job = std::make_unique<FakeJob>();
        // Taken before the job is moved into start(). It turns null if the job is destroyed, which
        // is how the test later sees that the language change left it alive.
        QPointer<FakeJob> running = job.get();
        QVERIFY(nav.jobs().start(JobKind::Backup, QStringLiteral("00008030-X"), std::move(job)));
        QCOMPARE(running->started, 1);
        emit running->progress(42);

        QVERIFY(l10n::LocaleController::instance().set(QStringLiteral("fr")));
        QTRY_COMPARE(built, 2);
        QTRY_VERIFY(!firstHome);
        QVERIFY(nav.home());

        // The same job, still running, with its progress; it goes on reporting into the same state.
        QVERIFY(running);
        const JobState& state = nav.jobs().state();
        QCOMPARE(state.phase, JobPhase::Running);
        QCOMPARE(state.kind, JobKind::Backup);
        QCOMPARE(state.udid, QStringLiteral("00008030-X"));
        QCOMPARE(state.percent, 42);
        emit running->succeeded(QStringLiteral("/backups/00008030-X"));
        QCOMPARE(nav.jobs().state().phase, JobPhase::Succeeded);
        QCOMPARE(nav.jobs().state().outcome, QStringLiteral("/backups/00008030-X"));
    }

    void opensAndClosesTheReport()
    {
        int reads = 0;
        MessageExplorerApp root(std::make_unique<FakeSystemTheme>());
        AppNavigator& nav = root.navigator();
        nav.setReportLoader(emptyLoader(&reads));
        QSignalSpy opened(&nav, &AppNavigator::reportScreenOpened);
        QWidget* home = nav.home();
        QCOMPARE(nav.current(), home);

        ReportScreen* reportScreen = nav.openReportScreen(QStringLiteral("/b/one"), QStringLiteral("Phone"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(nav.current(), reportScreen);
        // isVisibleTo() asks whether home would show if the surface did, so the check does not
        // need a window on screen.
        QVERIFY(!home->isVisibleTo(root.surface()));
        QTRY_COMPARE(reads, 1);

        // The explorer's back button returns to the same home screen.
        QPointer<ReportScreen> gone = reportScreen;
        emit reportScreen->header()->back();
        QCOMPARE(nav.current(), home);
        // The navigator must have dropped the screen by now; the object itself may be deleted
        // later from the event loop, hence the QTRY on the next line.
        QVERIFY(!nav.reportScreen());
        QTRY_VERIFY(!gone);
    }

    void languageChangeReopensTheSameBackup()
    {
        int reads = 0;
        MessageExplorerApp root(std::make_unique<FakeSystemTheme>(), {}, ReportStart{QStringLiteral("/b/two"), QStringLiteral("Pad")});
        AppNavigator& nav = root.navigator();
        QVERIFY(nav.reportScreen());
        QVERIFY(!nav.home()); // not built while the explorer is the first screen
        nav.setReportLoader(emptyLoader(&reads));
        QPointer<ReportScreen> first = nav.reportScreen();

        QVERIFY(l10n::LocaleController::instance().set(QStringLiteral("de")));
        QTRY_VERIFY(!first);
        QVERIFY(nav.reportScreen());
        QCOMPARE(nav.reportScreen()->backupPath(), QStringLiteral("/b/two"));
        QCOMPARE(nav.reportScreen()->deviceName(), QStringLiteral("Pad"));
        QTRY_COMPARE(reads, 1);
    }
};

QTEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
