/*
 * Drives the home screen's state by hand, without a device or a real backup folder: a rig of
 * doubles supplies the scan, the listing and the busy flag, and the tests call start(), tick() and
 * refreshDevices() themselves. A scan stays open until the test finishes or fails it, which is how
 * overlapping, outdated and late results are staged. Fresh process services are set up before each
 * test, with a preference file named after the test function, and are torn down once the telemetry
 * posts have ended. The last test checks the prepared scans of the screenshot mode directly.
 */
#include "platform/BackgroundPool.h"
#include "platform/Preferences.h"
#include "platform/SnapshotSettings.h"
#include "home/HomeScreenState.h"
#include "home/SnapshotScan.h"
#include "errors/FileSystemError.h"
#include "services/ProcessServices.h"
#include "telemetry/Telemetry.h"
#include "support/HttpDouble.h"

#include <QPromise>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace tw;
using device::DeviceMap;
using device::DeviceScan;

namespace {

// The name repeats the udid so that one letter is enough to describe a device. The iOS version set
// here is the one the telemetry test expects in its event bodies.
DeviceMap phone(const QString& udid)
{
    DeviceMap d;
    d.name = udid;
    d.ios = QStringLiteral("17.5");
    d.udid = udid;
    return d;
}

DeviceScan scanOf(const QStringList& udids)
{
    DeviceScan scan;
    for (const QString& udid : udids)
        scan.devices.append(phone(udid));
    return scan;
}

// A scan step whose scans end only when the test ends them.
struct FakeScans {
    // Scans not yet ended, oldest first. finish() and fail() take the first one, so each call
    // needs a scan that was started before it.
    QList<std::shared_ptr<QPromise<DeviceScan>>> pending;
    int calls = 0;

    QFuture<DeviceScan> start()
    {
        ++calls;
        // The promise is held here because destroying an unfinished QPromise cancels its future,
        // which would end the scan before the test does.
        auto promise = std::make_shared<QPromise<DeviceScan>>();
        promise->start();
        pending << promise;
        return promise->future();
    }

    void finish(const DeviceScan& scan)
    {
        auto promise = pending.takeFirst();
        promise->addResult(scan);
        promise->finish();
        // The result reaches the screen through the event loop. The second pass delivers what the
        // first one may have posted.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    void fail(const QString& message)
    {
        auto promise = pending.takeFirst();
        // The text travels as the exception's what(), which
        // aFailedScanBecomesAProblemAndThePollGoesOn() expects to find again as the problem's
        // detail.
        promise->setException(std::make_exception_ptr(std::runtime_error(message.toStdString())));
        promise->finish();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

// The services it hands out capture this, so a rig must stay in place and outlive the state built
// from it. The tests declare it first, so that it is destroyed last.
struct Rig {
    FakeScans scans;
    bool busy = false;
    std::optional<int> preparedPct;
    QString listedDir;
    // Looked up at each call, so a test can replace it while a state is alive and the next listing
    // uses the new one.
    std::function<std::vector<BackupListEntry>(const QString&)> list = [](const QString&) {
        return std::vector<BackupListEntry>{};
    };

    HomeServices services()
    {
        HomeServices s;
        s.scan = [this] { return scans.start(); };
        s.listBackups = [this](const QString& dir) {
            // Recorded before the list is asked for, so the folder is known even when list throws.
            listedDir = dir;
            return list(dir);
        };
        s.busy = [this] { return busy; };
        // Acts like a job that has begun: from here on busy() answers true.
        s.showPreparedJob = [this](int pct) {
            preparedPct = pct;
            busy = true;
        };
        return s;
    }
};

QProcessEnvironment environment(const QStringList& variables)
{
    QProcessEnvironment env;
    for (const QString& v : variables) {
        // Splits at the first "=", so "ZQ_DIR=" gives a variable that is set but empty, which is
        // not the same as one left out. Each entry needs its "=".
        const qsizetype eq = v.indexOf(QLatin1Char('='));
        env.insert(v.left(eq), v.mid(eq + 1));
    }
    return env;
}

}

class TestHomeState : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    // Built from an empty environment, so a ZQ_ variable set on the machine that runs the tests
    // has no effect on the states using it.
    SnapshotSettings _plain{QProcessEnvironment()};

    // Preferences of this test's own, and the server (none unless given).
    void useServer(const QString& base = QString()) const
    {
        // The file is named after the test function, not the data row: the rows of one test share
        // their preferences.
        ProcessServices::reset({.preferenceFile = _dir.filePath(QStringLiteral("%1.ini").arg(QTest::currentTestFunction())),
                                .serverBase = base});
    }

private slots:
    void init() { useServer(); }

    void cleanup()
    {
        // Posts still under way belong to the services about to be reset, so they have to end
        // first.
        QTRY_COMPARE(Telemetry::pendingPosts(), 0);
        ProcessServices::reset();
    }

    void aSlowScanNeverOverlapsTheNext()
    {
        Rig rig;
        HomeScreenState state(rig.services(), _plain);
        state.start();
        QCOMPARE(rig.scans.calls, 1);
        QVERIFY(state.scanning());
        // Both ticks fall while the first scan is open and are dropped, not saved up: the count
        // stays at 1 until a tick comes after the scan's end.
        state.tick();
        state.tick();
        QCOMPARE(rig.scans.calls, 1);
        rig.scans.finish(scanOf({QStringLiteral("A")}));
        QVERIFY(!state.scanning());
        state.tick();
        QCOMPARE(rig.scans.calls, 2);
    }

    // A scan asked for while one runs (after a pairing, say) runs when that one ends, and the
    // older scan's result, which began before the pairing ended, is never shown.
    void aScanAskedForDuringAScanRunsNextAndTheOlderResultIsDropped()
    {
        Rig rig;
        HomeScreenState state(rig.services(), _plain);
        state.start();
        QSignalSpy changed(&state, &HomeScreenState::changed);
        // Two requests and a tick during one scan add up to a single scan afterwards.
        state.refreshDevices();
        state.refreshDevices();
        state.tick();
        QCOMPARE(rig.scans.calls, 1);
        // The older result carries a problem, so it would be noticed in lastScan() if it were
        // kept.
        DeviceScan older;
        older.problemTitle = QStringLiteral("unreadable");
        older.pairUdid = QStringLiteral("A");
        rig.scans.finish(older);
        // The second scan starts while the first one's end is handled, without a tick. The state
        // therefore goes on scanning, and changed() is not emitted.
        QCOMPARE(rig.scans.calls, 2);
        QVERIFY(state.scanning());
        QVERIFY(!state.lastScan());
        QVERIFY(changed.isEmpty());
        rig.scans.finish(scanOf({QStringLiteral("A")}));
        QVERIFY(!state.scanning());
        QCOMPARE(rig.scans.calls, 2);
        QVERIFY(state.lastScan() && !state.lastScan()->problemTitle);
        QCOMPARE(state.devices().size(), 1);
        QCOMPARE(state.selectedUdid(), std::optional<QString>(QStringLiteral("A")));
        // One more asked for: one more scan, not two.
        state.refreshDevices();
        QCOMPARE(rig.scans.calls, 3);
        rig.scans.finish(scanOf({QStringLiteral("A")}));
        QVERIFY(!state.scanning());
        QCOMPARE(rig.scans.calls, 3);
    }

    void theChosenDeviceFollowsTheScans_data()
    {
        QTest::addColumn<QList<QStringList>>("scans");
        QTest::addColumn<QString>("choose");
        QTest::addColumn<QList<QString>>("chosen");
        // Each inner list is what one scan finds, and each entry of the last column is the device
        // expected to be chosen after that scan. In the second scan B comes first, yet A stays
        // chosen.
        QTest::newRow("first device chosen, kept while present")
            << QList<QStringList>{{"A", "B"}, {"B", "A"}} << QString() << QList<QString>{"A", "A"};
        QTest::newRow("the chosen one unplugged: the other")
            << QList<QStringList>{{"A", "B"}, {"A"}} << QStringLiteral("B") << QList<QString>{"B", "A"};
        QTest::newRow("every device gone: none, then the next one")
            << QList<QStringList>{{"A"}, {}, {"C"}} << QString() << QList<QString>{"A", "", "C"};
    }

    void theChosenDeviceFollowsTheScans()
    {
        QFETCH(QList<QStringList>, scans);
        QFETCH(QString, choose);
        QFETCH(QList<QString>, chosen);
        Rig rig;
        HomeScreenState state(rig.services(), _plain);
        state.start();
        for (qsizetype i = 0; i < scans.size(); ++i) {
            // The first scan was begun by start(); each later one needs a tick.
            if (i > 0)
                state.tick();
            rig.scans.finish(scanOf(scans[i]));
            // The choice is made once, after the first scan, since a device has to be listed
            // before it can be picked. The later scans then show whether it is kept.
            if (i == 0 && !choose.isEmpty())
                state.selectDevice(choose);
            const QString expected = chosen[i];
            // No device chosen is compared as an empty string, which is how the rows write it.
            QCOMPARE(state.selectedUdid().value_or(QString()), expected);
            QCOMPARE(state.currentDevice() ? state.currentDevice()->udid : QString(), expected);
        }
    }

    void noScanWhileAJobRuns()
    {
        Rig rig;
        HomeScreenState state(rig.services(), _plain);
        state.start();
        rig.scans.finish(scanOf({QStringLiteral("A")}));
        rig.busy = true;
        // No scan is open at this point, so the busy flag alone holds these ticks back.
        for (int i = 0; i < 4; ++i)
            state.tick();
        QCOMPARE(rig.scans.calls, 1);
        rig.busy = false;
        state.tick();
        QCOMPARE(rig.scans.calls, 2);
    }

    void aPreparedPercentageLooksBusyAndStopsThePoll()
    {
        Rig rig;
        SnapshotSettings zq(environment({"ZQ_SNAPSHOT=/tmp/x.png", "ZQ_PCT=40"}));
        HomeScreenState state(rig.services(), zq);
        state.start();
        // start() passes ZQ_PCT on to showPreparedJob, and the rig then reports itself busy.
        QCOMPARE(rig.preparedPct, std::optional<int>(40));
        state.tick();
        state.tick();
        QCOMPARE(rig.scans.calls, 1);
    }

    void aFailedScanBecomesAProblemAndThePollGoesOn()
    {
        Rig rig;
        HomeScreenState state(rig.services(), _plain);
        state.start();
        rig.scans.fail(QStringLiteral("tool crashed"));
        QVERIFY(state.lastScan());
        // The title is the screen's own translated sentence, while the detail is the raw text of
        // the exception.
        QCOMPARE(state.lastScan()->problemTitle, std::optional<QString>(l10n::tr().homeScanFailed()));
        QCOMPARE(state.lastScan()->problemDetail, std::optional<QString>(QStringLiteral("tool crashed")));
        state.tick();
        QCOMPARE(rig.scans.calls, 2);
    }

    void aScanEndingAfterTheScreenIsGoneReachesNothing()
    {
        Rig rig;
        // Held by pointer so that the test can destroy the state while its scan is still open.
        auto state = std::make_unique<HomeScreenState>(rig.services(), _plain);
        int changes = 0;
        connect(state.get(), &HomeScreenState::changed, this, [&] { ++changes; });
        state->start();
        // start() may emit changed() itself, so the count is taken after it.
        const int before = changes;
        state.reset();
        // The promise lives in the rig and can still end after the state is gone. Its result must
        // then be dropped without touching the destroyed state.
        rig.scans.finish(scanOf({QStringLiteral("A")}));
        QCOMPARE(changes, before);
    }

    void oneDetectionEventPerDeviceAndOneProblemEventPerCausePerRun()
    {
        test::HttpDouble server;
        useServer(server.baseUrl());
        // A problem with a pairUdid is the one reported with the cause "appairage".
        DeviceScan locked;
        locked.problemTitle = QStringLiteral("locked");
        locked.pairUdid = QStringLiteral("X");
        {
            Rig rig;
            HomeScreenState state(rig.services(), _plain);
            state.start();
            rig.scans.finish(scanOf({QStringLiteral("A")}));
            // Device A is found by five scans in a row here and must give one event; the locked
            // result that follows comes twice and must also give one.
            for (int i = 0; i < 4; ++i) {
                state.tick();
                rig.scans.finish(scanOf({QStringLiteral("A")}));
            }
            state.tick();
            rig.scans.finish(locked);
            state.tick();
            rig.scans.finish(locked);
        }
        // A language change makes a fresh screen, not a fresh run.
        Rig rig;
        HomeScreenState state(rig.services(), _plain);
        state.start();
        // A was already reported by the first screen, so only B is new. That makes three posts in
        // all: A, B and one problem.
        rig.scans.finish(scanOf({QStringLiteral("A"), QStringLiteral("B")}));
        QTRY_COMPARE(Telemetry::pendingPosts(), 0);
        QStringList bodies;
        for (const auto& request : server.requests())
            bodies << QString::fromUtf8(request.body);
        // Posts may arrive in any order.
        QCOMPARE(bodies.size(), 3);
        // The pattern stops after "chiffre" and its comma, so properties that follow do not matter
        // to the match.
        QCOMPARE(bodies.filter(QStringLiteral("{\"name\":\"iphone_detecte\",\"properties\":{\"ios\":\"17.5\",\"chiffre\":false,")).size(), 2);
        QCOMPARE(bodies.filter(QStringLiteral("{\"name\":\"iphone_illisible\",\"properties\":{\"cause\":\"appairage\",")).size(), 1);
    }

    void theBackupFolderComesFromZqDirThenThePreference_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("expected");
        const QString def = HomeScreenState::defaultOutputDir();
        // Comes first because the rows share one preference file: this row expects no saved
        // folder, and the later ones write one.
        QTest::newRow("nothing") << QStringList{} << QString() << def;
        QTest::newRow("saved") << QStringList{} << QStringLiteral("/saved") << QStringLiteral("/saved");
        QTest::newRow("ZQ_DIR wins") << QStringList{"ZQ_DIR=/zq"} << QStringLiteral("/saved") << QStringLiteral("/zq");
        QTest::newRow("empty ZQ_DIR: the default, the preference unread")
            << QStringList{"ZQ_DIR="} << QStringLiteral("/saved") << def;
    }

    void theBackupFolderComesFromZqDirThenThePreference()
    {
        QFETCH(QStringList, variables);
        QFETCH(QString, saved);
        QFETCH(QString, expected);
        if (!saved.isEmpty())
            QVERIFY(Preferences::write(prefs::outputDir, saved));
        Rig rig;
        SnapshotSettings zq(environment(variables));
        HomeScreenState state(rig.services(), zq);
        state.start();
        QCOMPARE(state.outputDir(), expected);
        // The folder shown must also be the one that was listed.
        QCOMPARE(rig.listedDir, expected);
    }

    void aFolderThatCannotBeListedKeepsThePreviousList()
    {
        Rig rig;
        BackupListEntry b;
        b.udid = QStringLiteral("A");
        b.path = QStringLiteral("/x/backup/A");
        rig.list = [&](const QString&) { return std::vector<BackupListEntry>{b}; };
        HomeScreenState state(rig.services(), _plain);
        state.start();
        QCOMPARE(state.backups().size(), size_t(1));
        rig.list = [](const QString& dir) -> std::vector<BackupListEntry> {
            // loadBackups() has to absorb this exception: the list keeps its one entry and the
            // folder goes to unreadableFolders().
            throw FileSystemError(QStringLiteral("unreadable"), dir);
        };
        state.loadBackups();
        QCOMPARE(state.backups().size(), size_t(1));
        // The folder is named as one that cannot be read.
        QCOMPARE(state.unreadableFolders(), QStringList{rig.listedDir});
        // currentBackup() needs a chosen device, so a scan has to find A, the udid of the kept
        // backup.
        rig.scans.finish(scanOf({QStringLiteral("A")}));
        QVERIFY(state.currentBackup());

        // A folder under it that cannot be read is named too, and is no backup of the list.
        BackupListEntry locked;
        locked.udid = QStringLiteral("A");
        locked.path = QStringLiteral("/x/backup/locked");
        locked.unreadable = true;
        rig.list = [&](const QString&) { return std::vector<BackupListEntry>{b, locked}; };
        state.loadBackups();
        QCOMPARE(state.backups().size(), size_t(1));
        QCOMPARE(state.backups().front().path, b.path);
        // The new listing replaces the earlier one's unreadable folders: the parent, now listed
        // again, is no longer named.
        QCOMPARE(state.unreadableFolders(), QStringList{locked.path});
    }

    // The listing reads every file of every backup: it runs on a worker, the page keeps its list
    // until the new one comes, and a list that a newer request replaced is dropped.
    void listingRunsOnAWorkerAndTheLatestListWins()
    {
        Rig rig;
        HomeServices services = rig.services();
        services.listOnWorker = true;
        // One gate per listing, numbered by the order in which the listings start. A listing
        // returns once its gate is released, so the test decides the order in which they end.
        std::vector<std::shared_ptr<QSemaphore>> gates;
        for (int i = 0; i < 3; ++i)
            gates.push_back(std::make_shared<QSemaphore>());
        auto calls = std::make_shared<QAtomicInt>(0);
        auto onUiThread = std::make_shared<QAtomicInt>(0);
        QThread* ui = QThread::currentThread();
        // The gates and counters are captured by value as shared pointers, so a worker still
        // running after a failed check has not lost them.
        services.listBackups = [gates, calls, onUiThread, ui](const QString&) {
            const int n = calls->fetchAndAddOrdered(1);
            if (QThread::currentThread() == ui)
                onUiThread->ref();
            // The wait is limited to 5 seconds so that a test that stops early does not leave a
            // worker blocked for good.
            gates[size_t(n)]->tryAcquire(1, 5000);
            BackupListEntry b;
            b.udid = QStringLiteral("L%1").arg(n);
            return std::vector<BackupListEntry>{b};
        };
        HomeScreenState state(services, _plain);
        auto udids = [&state] {
            QStringList out;
            for (const BackupListEntry& b : state.backups())
                out << b.udid;
            return out;
        };
        state.start();
        QVERIFY(state.backups().empty());
        gates[0]->release();
        QTRY_COMPARE(udids(), QStringList{QStringLiteral("L0")});
        // One at a time, so that the second list to start is the newer request's.
        state.loadBackups();
        QTRY_COMPARE(calls->loadAcquire(), 2);
        state.loadBackups();
        // Listing 1 is still held at its gate when listing 2 starts, so the two need a worker
        // thread each.
        QTRY_COMPARE(calls->loadAcquire(), 3);
        QCOMPARE(udids(), QStringList{QStringLiteral("L0")});
        gates[2]->release();
        QTRY_COMPARE(udids(), QStringList{QStringLiteral("L2")});
        // The older listing ends last. Its result, L1, must not replace L2.
        gates[1]->release();
        // Waiting for the workers and then running the event loop gives L1 its chance to arrive;
        // without this the comparison could pass too early.
        platform::backgroundPool().waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(udids(), QStringList{QStringLiteral("L2")});
        QCOMPARE(onUiThread->loadAcquire(), 0);
    }

    void goingToAPageClosesTheOpenedBackup()
    {
        Rig rig;
        HomeScreenState state(rig.services(), _plain);
        BackupListEntry b;
        b.path = QStringLiteral("/x/backup/A");
        state.openBackup(b);
        // The key joins the page and the path of the opened backup. It begins with "library-"
        // before and after go(), so going to the page already shown must still close the backup.
        QCOMPARE(state.contentKey(), QStringLiteral("library-/x/backup/A"));
        state.go(Page::Library);
        QVERIFY(!state.openedBackup());
        QCOMPARE(state.contentKey(), QStringLiteral("library-"));
    }

    void thePreparedScansOfTheScreenshotMode()
    {
        // ZQ_DEVICE takes precedence over ZQ_PROBLEM: with both set, the scan has one device and
        // no problem.
        SnapshotSettings demo(environment({"ZQ_SNAPSHOT=/x.png", "ZQ_DEVICE=1", "ZQ_ENCRYPTS=1", "ZQ_PROBLEM=tool"}));
        const std::optional<DeviceScan> d = snapshotScan(demo);
        QVERIFY(d && d->devices.size() == 1 && !d->problemTitle);
        QCOMPARE(d->devices[0].udid, QStringLiteral("00008150-DEMO0000000000AA"));
        QCOMPARE(d->devices[0].encrypts, std::optional<bool>(true));
        // The storage itself is present, but its free space is left unknown.
        QCOMPARE(d->devices[0].storage->free, std::optional<qint64>());

        const std::optional<DeviceScan> tool = snapshotScan(SnapshotSettings(environment({"ZQ_SNAPSHOT=/x.png", "ZQ_PROBLEM=tool"})));
        QVERIFY(tool && tool->toolMissing && tool->devices.isEmpty());
        const std::optional<DeviceScan> pair = snapshotScan(SnapshotSettings(environment({"ZQ_SNAPSHOT=/x.png", "ZQ_PROBLEM=pair"})));
        QVERIFY(pair && pair->pairUdid == QStringLiteral("demo"));
        // Outside the mode every variable is ignored.
        QVERIFY(!snapshotScan(SnapshotSettings(environment({"ZQ_DEVICE=1"}))));
    }
};

QTEST_GUILESS_MAIN(TestHomeState)
#include "tst_home_state.moc"
