/*
 * Runs backup, restore and encryption switching against scripted device tools and checks results,
 * progress, error types and the exact command lines. A test that starts a tool builds its own
 * Fixture, scripts what the run prints and how it exits, calls the function with the fixture's
 * context and then looks at the outcome or the recorded calls. The asynchronous tests go through
 * DeviceLink instead; there the callbacks arrive through the calling thread's event loop, so
 * waiting and event handling have to come in a certain order.
 */
#include "device/BackupRuns.h"
#include "device/DeviceErrors.h"
#include "device/DeviceLink.h"
#include "support/FakeTools.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QtTest>

using namespace tw::device;
using tw::test::FakeTools;

namespace {

const l10n::AppLocalizations en = l10n::AppLocalizationsEn();
const QString kUdid = QStringLiteral("00008110-000A1B2C3D4E5F60");
// Begins with "-" so that a command line would read it as an option.
const QString kPassword = QStringLiteral("-pw with blanks");

// Starts from one listed device with Find My off and backup encryption on, the state in which the
// checks before a restore pass. A test then changes one piece to make one check fail; it may do so
// through fake even after context has been taken.
struct Fixture {
    FakeTools fake;
    DeviceLinkContext context;

    Fixture()
    {
        fake.installTools();
        fake.setDeviceList(kUdid.toUtf8() + '\n');
        fake.setInfo(kUdid, QStringLiteral("com.apple.fmip"), "IsAssociated: false\n");
        // Encryption is on at the start, so an encryption-off run that changes nothing leaves the
        // device still reporting it as on.
        fake.setInfo(kUdid, QStringLiteral("com.apple.mobile.backup"), "WillEncrypt: true\n");
        context = fake.context();
        // Expected texts are built from en, so the code under test has to use the same catalog.
        context.catalog = en;
    }

    // A backup folder under the fake root; `encrypted` makes its Manifest.db unreadable as SQLite.
    QString backupFolder(const QString& name, bool encrypted) const
    {
        // The folder name plays the part of the UDID the backup was made from, and its parent
        // "library" is the path a restore hands to the tool.
        const QString dir = fake.root() + QStringLiteral("/library/") + name;
        QDir().mkpath(dir);
        QFile db(dir + QStringLiteral("/Manifest.db"));
        db.open(QIODevice::WriteOnly);
        // The length is given because the 16-byte SQLite header ends in a zero byte, which a plain
        // C string conversion would drop. The encrypted variant has 64 bytes that do not begin
        // with that header.
        db.write(encrypted ? QByteArray(64, '\x5a') : QByteArray("SQLite format 3\0", 16));
        // An encrypted backup is one whose Manifest.plist says so.
        if (encrypted) {
            QFile plist(dir + QStringLiteral("/Manifest.plist"));
            plist.open(QIODevice::WriteOnly);
            plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                        "<key>IsEncrypted</key><true/></dict></plist>\n");
        }
        return dir;
    }

    // The state file the fake ideviceinfo answers WillEncrypt from, as shell for an `after` step.
    QString turnsEncryptionOff() const
    {
        // The doubled backslash leaves \n for the shell's printf to turn into a line break.
        // Because the file is written when the step runs, a query made before the run still gets
        // "true".
        return QStringLiteral("printf 'WillEncrypt: false\\n' > '%1/info/%2/com.apple.mobile.backup.out'\n")
            .arg(fake.stateDir(), kUdid);
    }
};

}

class TestBackupRuns : public QObject {
    Q_OBJECT
private slots:
    void gigabytes_data()
    {
        // Sizes are in units of 10^9 bytes: 5'040'000'000 gives 5.04 and so "5.0", where units of
        // 2^30 would give "4.7".
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // The form is chosen by the value before rounding: 9.96 is below ten, so it keeps its
        // decimal and becomes "10.0" rather than "10".
        QTest::newRow("rounds up to ten with a decimal") << 9'960'000'000ll << "10.0";
        QTest::newRow("whole from ten") << 12'600'000'000ll << "13";
        // Rounding half to even would turn 12.5 into 12, so this row tells the two rules apart.
        QTest::newRow("half away from zero") << 12'500'000'000ll << "13";
        QTest::newRow("one decimal below ten") << 5'040'000'000ll << "5.0";
        QTest::newRow("zero") << 0ll << "0.0";
    }
    void gigabytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(gb(bytes), text);
    }

    void backupErrorTexts_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<std::optional<qint64>>("freeBytes");
        QTest::addColumn<std::optional<qint64>>("usedBytes");
        QTest::addColumn<QString>("text");
        using O = std::optional<qint64>;
        // The same failure appears as -105 or as 151, because a POSIX exit status keeps eight
        // bits: 256 - 105 = 151. Both have to lead to the no-space text.
        QTest::newRow("no space with sizes") << -105 << O(5'040'000'000) << O(64'000'000'000) << en.backupNoSpace("5.0", "64");
        QTest::newRow("posix code without free bytes") << 151 << O() << O(64'000'000'000) << en.backupNoSpaceShort();
        QTest::newRow("posix code with sizes") << 151 << O(1'000'000'000) << O(2'000'000'000) << en.backupNoSpace("1.0", "2.0");
        // A used size of 0 says nothing useful, so it is treated like a missing one and the short
        // text is chosen.
        QTest::newRow("nothing used") << 151 << O(1'000'000'000) << O(0) << en.backupNoSpaceShort();
        QTest::newRow("other code") << 1 << O(1) << O(2) << en.backupFailed(1);
        QTest::newRow("negative code") << -1 << O() << O() << en.backupFailed(-1);
    }
    void backupErrorTexts()
    {
        QFETCH(int, exitCode);
        QFETCH(std::optional<qint64>, freeBytes);
        QFETCH(std::optional<qint64>, usedBytes);
        QFETCH(QString, text);
        const BackupError error(exitCode, freeBytes, usedBytes, en);
        QCOMPARE(error.text(), text);
        QCOMPARE(error.exitCode(), exitCode);
        QCOMPARE(error.name(), QStringLiteral("BackupError"));
    }

    void backupReportsProgressAndReturnsTheDeviceFolder()
    {
        Fixture f;
        const QString destination = f.fake.root() + QStringLiteral("/out/backup");
        // The second percentage is cut into "3" and "0% Finished" by the chunk border and must
        // still be read as 30. The batch lines with 80 and 100 must not count, or the later 60
        // would be lost as a step backwards.
        f.fake.setBackupRun(QStringLiteral("backup"),
                            {"Backup directory is \"" + destination.toUtf8() + "\"\n[=]   0% Finished\n[=]  3",
                             "0% Finished\n\r[==]  80% (1.0 MB/1.2 MB)     ",
                             "\r[====] 100% (1.2 MB/1.2 MB)     \n[===]  60% Finished\n[=====] 100% Finished\n"},
                            0, {},
                            QStringLiteral("mkdir -p '%1/%2' && : > '%1/%2/Manifest.db'\n").arg(destination, kUdid));
        QList<int> seen;
        const QString folder = createBackup(f.context, destination, 64, std::nullopt, [&](int p) { seen << p; }, kUdid);
        QCOMPARE(seen, (QList<int>{0, 30, 60, 100}));
        QCOMPARE(folder, destination + u'/' + kUdid);
        // A recorded call holds the arguments joined by " | " and, after " || ", the
        // BACKUP_PASSWORD the tool saw. Here "<unset>" shows that a backup without a password
        // passes none on.
        QCOMPARE(f.fake.calls(QStringLiteral("idevicebackup2")),
                 QStringList{u"-u | "_qs + kUdid + u" | backup | --full | "_qs + destination + u" || BACKUP_PASSWORD=<unset>"_qs});
    }

    // Given a password, createBackup runs "encryption on" before the backup. Exit code 255 does
    // not settle the matter, since two rows share it: the text "already enabled" lets the backup
    // go on, while another message stops it.
    void encryptedBackupTurnsEncryptionOnFirst_data()
    {
        QTest::addColumn<int>("onExit");
        QTest::addColumn<QByteArray>("onOutput");
        QTest::addColumn<bool>("backupRuns");
        QTest::newRow("turned on") << 0 << QByteArray() << true;
        QTest::newRow("already on") << 255 << QByteArray("ERROR: Backup encryption is already enabled. Aborting.\n") << true;
        QTest::newRow("refused") << 255 << QByteArray("ERROR: Could not enable backup encryption.\n") << false;
    }
    void encryptedBackupTurnsEncryptionOnFirst()
    {
        QFETCH(int, onExit);
        QFETCH(QByteArray, onOutput);
        QFETCH(bool, backupRuns);
        Fixture f;
        // The context carries this variable into the run, yet the expected calls show
        // BACKUP_PASSWORD alone.
        f.context.environment.insert(QStringLiteral("BACKUP_PASSWORD_NEW"), QStringLiteral("stray"));
        f.fake.setBackupRun(QStringLiteral("encryption-on"), {onOutput}, onExit);
        f.fake.setBackupRun(QStringLiteral("backup"), {"[=] 100% Finished\n"}, 0);
        const QString destination = f.fake.root() + QStringLiteral("/out");
        try {
            createBackup(f.context, destination, std::nullopt, kPassword, {}, kUdid);
            // Reached when nothing was thrown, which is right just for the rows where the backup
            // is meant to run.
            QVERIFY(backupRuns);
        } catch (const BackupRunError& e) {
            QVERIFY(!backupRuns);
            QCOMPARE(e.message(), en.backupEncryptionFailed());
        }
        const QString env = u" || BACKUP_PASSWORD="_qs + kPassword;
        QStringList expected = {u"-u | "_qs + kUdid + u" | encryption | on"_qs + env};
        // After a refusal the list ends with the encryption call, which proves that no unencrypted
        // backup was started in its place.
        if (backupRuns)
            expected << u"-u | "_qs + kUdid + u" | backup | --full | "_qs + destination + env;
        QCOMPARE(f.fake.calls(QStringLiteral("idevicebackup2")), expected);
    }

    void failedBackupCarriesFreeSpace()
    {
        Fixture f;
        f.fake.setBackupRun(QStringLiteral("backup"), {"ErrorCode 105: Insufficient free disk space (MBErrorDomain/105)\n"}, 151);
        const QString destination = f.fake.root() + QStringLiteral("/out");
        try {
            createBackup(f.context, destination, 64'000'000'000, std::nullopt, {}, kUdid);
            // Without this line the test would pass if createBackup returned normally.
            QFAIL("no error");
        } catch (const BackupError& e) {
            QCOMPARE(e.exitCode(), 151);
            // No fixed amount is expected for the free space. The test asks that there is one and
            // builds the text from it; the used size is known, and 64'000'000'000 bytes are shown
            // as "64".
            QVERIFY(e.freeBytes().has_value());
            QCOMPARE(e.usedBytes(), std::optional<qint64>(64'000'000'000));
            QCOMPARE(e.text(), en.backupNoSpace(gb(*e.freeBytes()), QStringLiteral("64")));
        }
    }

    // Checks run in order; a failing one starts no run of the backup tool.
    void restoreChecks_data()
    {
        QTest::addColumn<QString>("failing"); // the first check that fails, or "none"
        QTest::addColumn<QString>("message");
        QTest::newRow("no manifest") << "manifest" << "";
        QTest::newRow("device not connected") << "connected" << en.backupDeviceNotConnected();
        QTest::newRow("find my on") << "findmy" << en.backupFindMyMessage();
        QTest::newRow("password missing") << "password" << en.backupPasswordRequired();
        QTest::newRow("run fails") << "run" << en.backupRestoreFailed(3);
    }
    void restoreChecks()
    {
        QFETCH(QString, failing);
        QFETCH(QString, message);
        Fixture f;
        // The folder is marked as encrypted so that leaving out the password can fail; the other
        // rows pass one and get beyond that check.
        QString dir = f.backupFolder(kUdid, true);
        if (failing == u"manifest") {
            QFile::remove(dir + QStringLiteral("/Manifest.db"));
            // This message contains the folder's path, which exists once the fixture does, so the
            // data row leaves it empty.
            message = en.backupInvalid(dir);
        }
        if (failing == u"connected")
            f.fake.setDeviceList("OTHER\n");
        if (failing == u"findmy")
            f.fake.setInfo(kUdid, QStringLiteral("com.apple.fmip"), "IsAssociated: true\n");
        const std::optional<QString> password =
            failing == u"password" ? std::nullopt : std::optional<QString>(kPassword);
        // Outside the "run" row the tool is set to succeed, so an error there can come from the
        // checks alone.
        f.fake.setBackupRun(QStringLiteral("restore"), {}, failing == u"run" ? 3 : 0);
        try {
            restoreBackup(f.context, dir, kUdid, {}, password);
            QFAIL("no error");
        } catch (const BackupRunError& e) {
            QCOMPARE(e.message(), message);
        }
        // One recorded call means that all checks were passed and the tool itself failed; none
        // means that a check stopped the restore first.
        QCOMPARE(f.fake.calls(QStringLiteral("idevicebackup2")).size(), failing == u"run" ? 1 : 0);
    }

    void restoreCommandLines_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("source"); // expected "-s" value, empty for none
        QTest::newRow("own backup") << kUdid << false << QString() << QString();
        // A folder named after a device other than the target needs "-s" with that name, since the
        // path argument does not contain it.
        QTest::newRow("another device's backup") << "OTHERDEVICE" << false << QString() << "OTHERDEVICE";
        QTest::newRow("encrypted with password") << kUdid << true << kPassword << QString();
    }
    void restoreCommandLines()
    {
        QFETCH(QString, folderName);
        QFETCH(bool, encrypted);
        QFETCH(QString, password);
        QFETCH(QString, source);
        Fixture f;
        const QString dir = f.backupFolder(folderName, encrypted);
        f.fake.setBackupRun(QStringLiteral("restore"), {"[=]  50% Finished\n", "[=] 100% Finished\n"}, 0);
        QList<int> seen;
        restoreBackup(f.context, dir, kUdid, [&](int p) { seen << p; },
                      password.isEmpty() ? std::nullopt : std::optional<QString>(password));
        QCOMPARE(seen, (QList<int>{50, 100}));
        // The order of the arguments is part of the check: "-s" stands before the word "restore",
        // and the path is the parent of the backup folder. For library/OTHERDEVICE the tool gets
        // "-s OTHERDEVICE" and the path of library.
        QString expected = u"-u | "_qs + kUdid;
        if (!source.isEmpty())
            expected += u" | -s | "_qs + source;
        expected += u" | restore | --system | "_qs + f.fake.root() + u"/library || BACKUP_PASSWORD="_qs +
                    (password.isEmpty() ? u"<unset>"_qs : password);
        QCOMPARE(f.fake.calls(QStringLiteral("idevicebackup2")), QStringList{expected});
    }

    // What the device reports after the run decides: if encryption is off, the result is ok even
    // after exit code 255 or a kill. Otherwise the reason comes from the time-out, the tool's
    // output or its exit code.
    void disableEncryptionOutcomes_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("hangs");
        QTest::addColumn<QString>("stateAfter"); // "off", "on" or "unknown"
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("reason");
        QTest::newRow("turned off") << QByteArray("Backup encryption has been disabled successfully.\n") << 0 << false
                                    << "off" << true << "";
        QTest::newRow("off despite an error exit") << QByteArray("Operation Failed.\n") << 255 << false << "off" << true << "";
        // The exit codes match the printed errors in eight bits: 256 - 207 = 49 here and 256 - 208
        // = 48 in the next row.
        QTest::newRow("wrong password")
            << QByteArray("ErrorCode 207: Invalid password (MBErrorDomain/207)\nCould not disable backup encryption.\n") << 49
            << false << "on" << false << "mot_de_passe";
        // A printed error domain is more telling than the exit code, so the reason is
        // "MBErrorDomain/208" and not "code_48".
        QTest::newRow("device error domain") << QByteArray("ErrorCode 208: Busy (MBErrorDomain/208)\n") << 48 << false << "on"
                                             << false << "MBErrorDomain/208";
        QTest::newRow("exit code") << QByteArray("Something else\n") << 255 << false << "on" << false << "code_255";
        QTest::newRow("still on") << QByteArray() << 0 << false << "on" << false << "toujours_actif";
        // A device that gives no answer is not taken as off; it gets the same reason as one that
        // says encryption is still on.
        QTest::newRow("device does not tell") << QByteArray() << 0 << false << "unknown" << false << "toujours_actif";
        QTest::newRow("killed after the time-out") << QByteArray() << 0 << true << "on" << false << "delai";
        QTest::newRow("killed but the device reports off") << QByteArray() << 0 << true << "off" << true << "";
    }
    void disableEncryptionOutcomes()
    {
        QFETCH(QByteArray, output);
        QFETCH(int, exitCode);
        QFETCH(bool, hangs);
        QFETCH(QString, stateAfter);
        QFETCH(bool, ok);
        QFETCH(QString, reason);
        Fixture f;
        // A short time-out where the stand-in hangs; elsewhere room for a slow start on a busy machine
        // (the stand-in answers at once, so the run is as quick).
        f.context.encryptionOffTimeoutMs = hangs ? 800 : 30000;
        // Shell for the fake run, so the state changes during the run and not before it. In the
        // "unknown" case the asterisk stands outside the quotes so that the shell expands it and
        // removes the stored answer with all its endings.
        QString after;
        if (stateAfter == u"off")
            after = f.turnsEncryptionOff();
        else if (stateAfter == u"unknown")
            after = QStringLiteral("rm -f '%1/info/%2/com.apple.mobile.backup.'*\n").arg(f.fake.stateDir(), kUdid);
        if (hangs) {
            f.fake.setBackupRunHangs(QStringLiteral("encryption-off"));
            // A hanging run takes no such step, so the device has to report "off" from the start.
            if (stateAfter == u"off")
                f.fake.setInfo(kUdid, QStringLiteral("com.apple.mobile.backup"), "WillEncrypt: false\n");
        } else {
            f.fake.setBackupRun(QStringLiteral("encryption-off"), {output}, exitCode, {}, after);
        }
        QElapsedTimer timer;
        timer.start();
        const EncryptionOffResult result = disableBackupEncryptionDetailed(f.context, kUdid, kPassword);
        // Far above the 800 ms time-out, to leave room for ending the process and asking the
        // device, but well below 30000, so a wait for the longer limit would show.
        QVERIFY(timer.elapsed() < 8000);
        QCOMPARE(result.ok, ok);
        // A missing reason and an empty one compare as equal here, which lets the successful rows
        // use an empty string.
        QCOMPARE(result.reason.value_or(QString()), reason);
        // Exactly one run is expected in each row, so neither a failure nor a kill may lead to a
        // second attempt.
        QCOMPARE(f.fake.calls(QStringLiteral("idevicebackup2")),
                 QStringList{u"-u | "_qs + kUdid + u" | encryption | off || BACKUP_PASSWORD="_qs + kPassword});
    }

    void reasonReadsStandardErrorToo()
    {
        Fixture f;
        // Standard output is empty and the error line goes to standard error. The device still
        // reports encryption as on, so a reason has to be found there.
        f.fake.setBackupRun(QStringLiteral("encryption-off"), {}, 49, "ErrorCode 207: Wrong password\n");
        QCOMPARE(disableBackupEncryptionDetailed(f.context, kUdid, kPassword).reason, std::optional<QString>("mot_de_passe"));
    }

    void passwordNeverOnACommandLine()
    {
        Fixture f;
        f.fake.setBackupRun(QStringLiteral("backup"), {}, 0);
        createBackup(f.context, f.fake.root() + QStringLiteral("/out"), std::nullopt, kPassword, {}, kUdid);
        restoreBackup(f.context, f.backupFolder(QStringLiteral("X"), true), kUdid, {}, kPassword);
        disableBackupEncryptionDetailed(f.context, kUdid, kPassword);
        const QStringList calls = f.fake.calls(QStringLiteral("idevicebackup2"));
        // Three functions make four runs: the backup with a password is preceded by one that turns
        // encryption on.
        QCOMPARE(calls.size(), 4);
        for (const QString& call : calls) {
            // The password is expected after " || ", where the environment is recorded, so the
            // search has to be limited to the arguments before it.
            const QString argv = call.section(QStringLiteral(" || "), 0, 0);
            QVERIFY2(!argv.contains(kPassword), qPrintable(call));
            QVERIFY(!argv.contains(u"--password"));
        }
    }

    void asyncBackupDeliversProgressOnTheCallingThread()
    {
        Fixture f;
        f.fake.setBackupRun(QStringLiteral("backup"), {"[=] 10% Finished\n", "[=] 90% Finished\n"}, 0);
        QList<int> seen;
        bool allOnCaller = true;
        QThread* caller = QThread::currentThread();
        // The DeviceLink is a temporary that is gone when this statement ends, so the running
        // backup must not depend on it.
        QFuture<QString> future = DeviceLink(f.context).createBackup(
            f.fake.root() + QStringLiteral("/out"), std::nullopt, std::nullopt,
            [&](int p) {
                // The list is changed without a lock, which holds as long as the callback runs on
                // the thread that reads it.
                seen << p;
                allOnCaller = allOnCaller && QThread::currentThread() == caller;
            },
            kUdid);
        // The future may finish before the posted progress has been delivered, so both are
        // awaited. The macro handles events while it waits, and that is what lets the callback
        // run.
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished() && seen.size() == 2, 10000);
        QCOMPARE(seen, (QList<int>{10, 90}));
        QVERIFY(allOnCaller);
    }

    // The run fails right after its last progress line, and the worker has let go of the run before
    // the caller looks at its events; a wait that delivers deferred deletions first (as QTest's do)
    // must not drop what was reported.
    void asyncProgressReportedBeforeAFailureIsDelivered()
    {
        Fixture f;
        f.fake.setBackupRun(QStringLiteral("backup"), {"[=] 10% Finished\n", "[=] 30% Finished\n"}, 151);
        QList<int> seen;
        QFuture<QString> future = DeviceLink(f.context).createBackup(
            f.fake.root() + QStringLiteral("/out"), std::nullopt, std::nullopt, [&](int p) { seen << p; }, kUdid);
        try {
            // Blocks without handling this thread's events and rethrows the worker's exception, so
            // the error is caught while the progress is still waiting in the queue.
            future.waitForFinished();
            QFAIL("no error");
        } catch (const BackupError& e) {
            QCOMPARE(e.exitCode(), 151);
            QCOMPARE(e.percent(), 30);
        }
        // A finished future does not mean that the task has let go of its objects; waiting for the
        // pool makes sure of that before the events are handled.
        QVERIFY(DeviceLink::pool()->waitForDone());
        // Still empty, which proves that both values are delivered by the steps below and not
        // earlier.
        QCOMPARE(seen, QList<int>());
        // Deferred deletions are run before the ordinary events on purpose. If the object that
        // delivers progress were deleted at this point, 10 and 30 would be lost with it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCOMPARE(seen, (QList<int>{10, 30}));
        // Carries out deletions that were posted during the delivery, so they are not left for the
        // next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void asyncFailureArrivesAsTheErrorType()
    {
        Fixture f;
        f.fake.setBackupRun(QStringLiteral("backup"), {}, 1);
        QFuture<QString> future =
            DeviceLink(f.context).createBackup(f.fake.root() + QStringLiteral("/out"), 10, std::nullopt, {}, kUdid);
        try {
            future.waitForFinished();
            // Here too, a normal return has to count as a failure.
            QFAIL("no error");
        } catch (const BackupError& e) {
            QCOMPARE(e.text(), en.backupFailed(1));
        }
    }
};

// Creates a QCoreApplication without a GUI, which the event delivery in the asynchronous tests
// needs.
QTEST_GUILESS_MAIN(TestBackupRuns)
#include "tst_backup_runs.moc"
