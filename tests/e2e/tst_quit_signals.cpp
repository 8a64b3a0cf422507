#include "support/AppEnvironment.h"
#include "support/BackupSample.h"
#include "support/FakeFfmpeg.h"
#include "support/FakeTools.h"
#include "support/ProcessAlive.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

// Searches all subfolders, hidden files included. A folder that does not exist yet gives an empty
// list, so this can be polled before the program has created its cache.
QStringList partFilesUnder(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, {QStringLiteral("*.part-*")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// The running children of a process that run `name`.
QList<qint64> childrenNamed(qint64 parent, const QByteArray& name)
{
    QList<qint64> out;
    // The numeric entries of /proc are the process ids; the others are skipped below, as is a
    // process that ended between the listing and the opening of its stat file.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The name stands in parentheses and may itself hold spaces or a ')', so the last ')'
        // closes it. In "42 (sleep) S 17 ..." the text after it splits into "S", "17" and so on,
        // which makes rest[1] the parent's id.
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        // The name is compared whole. The kernel cuts it to 15 characters, so a longer `name`
        // would never match.
        if (open < 0 || rest.size() < 2 || line.mid(open + 1, close - open - 1) != name)
            continue;
        if (rest[1].toLongLong() == parent && tw::test::processRunning(pid))
            out << pid;
    }
    return out;
}

}

// The program ended by a session's logout, kill or Ctrl+C while ffmpeg converts: it ends as when its
// window closes, with its children and their part files (with code 1 when it was a screenshot run
// whose shot was not written).
class TestQuitSignals : public QObject {
    Q_OBJECT

private slots:
    void aSignalEndsTheProgramWithItsConversions_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void aSignalEndsTheProgramWithItsConversions()
    {
        QFETCH(int, number);
        QTemporaryDir home;
        const QString outDir = tw::test::writeSampleHome(home);
        tw::test::FakeFfmpeg ff;
        // With both settings the conversion stays under way and already has output on disk when
        // the signal arrives, which is the state this test needs.
        ff.set(QStringLiteral("block"));
        ff.set(QStringLiteral("write-first"));
        // The camera roll's videos go to the stand-in, found on PATH; it blocks until released.
        QProcessEnvironment env = tw::test::appEnvironment(
            home, {QStringLiteral("ZQ_PAGE=report"), QStringLiteral("ZQ_CAT=photos"), QStringLiteral("ZQ_WAIT=120"),
                   QStringLiteral("ZQ_SNAPSHOT=") + home.filePath(QStringLiteral("never.png")),
                   QStringLiteral("ZQ_DIR=") + outDir});
        env.insert(QStringLiteral("PATH"), QFileInfo(ff.program()).absolutePath() + u':' + env.value(QStringLiteral("PATH")));
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(TW_BINARY_DIR "/Tallywick"), {});
        QVERIFY(app.waitForStarted(10000));
        // Whatever the outcome, neither the program nor a stand-in is left running.
        const auto reap = qScopeGuard([&] {
            for (qint64 pid : ff.pids())
                ::kill(pid_t(pid), SIGKILL);
            if (app.state() != QProcess::NotRunning) {
                app.kill();
                app.waitForFinished(5000);
            }
        });
        const QString cache = home.filePath(QStringLiteral("quenbry_media"));
        QVERIFY(ff.waitForCalls(1, 60000 * tw::test::kSlowdown));
        // The stand-in has started and written the start of its output.
        QTRY_VERIFY_WITH_TIMEOUT(!ff.pids().isEmpty(), 30000 * tw::test::kSlowdown);
        // A part file must exist before the signal; otherwise the empty list expected at the end
        // would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!partFilesUnder(cache).isEmpty(), 30000 * tw::test::kSlowdown);

        QCOMPARE(::kill(pid_t(app.processId()), number), 0);
        QVERIFY2(app.waitForFinished(15000 * tw::test::kSlowdown), "the program did not end");
        // QProcess reports a program ended by the signal's default action as CrashExit, so
        // NormalExit shows that the signal was handled and the program left by itself.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        // The screenshot it was started for was not written.
        QCOMPARE(app.exitCode(), 1);
        // Read again after the end, as more conversions may have started since the wait above. The
        // check for an empty list keeps the loop from passing without testing a single process.
        const QList<qint64> pids = ff.pids();
        QVERIFY(!pids.isEmpty());
        for (qint64 pid : pids)
            QTRY_VERIFY2(!tw::test::processRunning(pid), "an ffmpeg child outlived the program");
        QCOMPARE(partFilesUnder(cache), QStringList());
    }

    // Interrupted before its shot, a screenshot run fails, as one whose shot cannot be written does;
    // an ordinary run ends as when its window closes.
    void anInterruptedScreenshotRunFails_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<int>("code");
        QTest::newRow("SIGTERM before the shot") << int(SIGTERM) << true << 1;
        QTest::newRow("SIGINT before the shot") << int(SIGINT) << true << 1;
        QTest::newRow("SIGTERM outside the mode") << int(SIGTERM) << false << 0;
    }
    void anInterruptedScreenshotRunFails()
    {
        QFETCH(int, number);
        QFETCH(bool, snapshot);
        QFETCH(int, code);
        QTemporaryDir home;
        tw::test::FakeTools tools;
        const QString programFiles = home.filePath(QStringLiteral("programs"));
        tools.installTools(QStringLiteral("1.4.0"), programFiles + QStringLiteral("/libimobiledevice"));
        // With no device listed, the scan has nothing to query further and the program is idle
        // when the signal comes.
        tools.setDeviceList({});
        const QString shot = home.filePath(QStringLiteral("shot.png"));
        QStringList variables{QStringLiteral("ZQ_DIR=") + home.filePath(QStringLiteral("backups"))};
        // ZQ_SNAPSHOT is what makes this a screenshot run. The wait of 120 seconds puts the shot
        // far behind the signal; without the two variables the program runs as usual.
        if (snapshot)
            variables << QStringLiteral("ZQ_WAIT=120") << QStringLiteral("ZQ_SNAPSHOT=") + shot;
        QProcessEnvironment env = tw::test::appEnvironment(home, variables);
        env.insert(QStringLiteral("ProgramFiles"), programFiles);
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(TW_BINARY_DIR "/Tallywick"), {});
        QVERIFY(app.waitForStarted(10000));
        const auto reap = qScopeGuard([&] {
            if (app.state() != QProcess::NotRunning) {
                app.kill();
                app.waitForFinished(5000);
            }
        });
        // The first scan has run: the program is up, its signal handling in place.
        QTRY_VERIFY_WITH_TIMEOUT(!tools.calls(QStringLiteral("idevice_id")).isEmpty(), 30000 * tw::test::kSlowdown);

        QCOMPARE(::kill(pid_t(app.processId()), number), 0);
        QVERIFY2(app.waitForFinished(15000 * tw::test::kSlowdown), "the program did not end");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), code);
        // Holds for each row: the interrupted run must not leave a shot behind, and the ordinary
        // run was never asked for one.
        QVERIFY(!QFileInfo::exists(shot));
        // Standard error is not forwarded in this test, unlike in the others, so that it can be
        // read here once the program has ended.
        const QByteArray err = app.readAllStandardError();
        // The message must appear in the screenshot runs and must be absent from the ordinary one.
        QCOMPARE(err.contains("interrupted before the screenshot was written"), snapshot);
    }

    // A phone tool that never answers (here the device query of the scan) is ended with the
    // program; the program does not wait for it.
    void theProgramEndsAHungDeviceTool()
    {
        QTemporaryDir home;
        const QString udid = QStringLiteral("00008120-0011223344556677");
        tw::test::FakeTools tools;
        const QString programFiles = home.filePath(QStringLiteral("programs"));
        tools.installTools(QStringLiteral("1.4.0"), programFiles + QStringLiteral("/libimobiledevice"));
        tools.setDeviceList(udid.toUtf8() + '\n');
        tools.addReadableDevice(udid, QStringLiteral("Anna's iPhone"));
        // The device is listed and readable, but its info query hangs, so the scan gets as far as
        // starting the tool and stays there.
        tools.setInfoHangs(udid, {});
        QProcessEnvironment env = tw::test::appEnvironment(
            home, {QStringLiteral("ZQ_WAIT=120"), QStringLiteral("ZQ_SNAPSHOT=") + home.filePath(QStringLiteral("never.png")),
                   QStringLiteral("ZQ_DIR=") + home.filePath(QStringLiteral("backups"))});
        env.insert(QStringLiteral("ProgramFiles"), programFiles);
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(TW_BINARY_DIR "/Tallywick"), {});
        QVERIFY(app.waitForStarted(10000));
        // Declared before the guard, which holds a reference to it and kills whatever the last
        // poll found.
        QList<qint64> hung;
        const auto reap = qScopeGuard([&] {
            for (qint64 pid : hung)
                ::kill(pid_t(pid), SIGKILL);
            if (app.state() != QProcess::NotRunning) {
                app.kill();
                app.waitForFinished(5000);
            }
        });
        // The hanging tool shows up as a direct child named "sleep". The macro evaluates the
        // assignment on each try, so `hung` keeps the list of the successful poll for the checks
        // below and for the guard.
        QTRY_VERIFY_WITH_TIMEOUT(!(hung = childrenNamed(app.processId(), "sleep")).isEmpty(),
                                 30000 * tw::test::kSlowdown);

        QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
        // The limit is what tells the two behaviours apart: a program that waited for the tool
        // would still be running when it expires.
        QVERIFY2(app.waitForFinished(15000 * tw::test::kSlowdown), "the program waited for the hung tool");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        // The run was started for a screenshot that it never wrote, hence 1 and not 0.
        QCOMPARE(app.exitCode(), 1);
        for (qint64 pid : hung)
            QTRY_VERIFY2(!tw::test::processRunning(pid), "the hung tool outlived the program");
    }
};

QTEST_GUILESS_MAIN(TestQuitSignals)
#include "tst_quit_signals.moc"
