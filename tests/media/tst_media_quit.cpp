/*
 * Checks what is left of a running conversion when the program that started it ends, by quitting
 * or by SIGKILL. The executable plays both parts: main looks at an environment variable and either
 * runs the tests or becomes the child program, which the first two tests start from their own
 * executable path with the fake ffmpeg and a video as arguments. The variable's value decides how
 * the child ends: "stay" keeps it running until it is killed, another value lets it quit once its
 * conversion is under way. The test process then checks the pids the fake recorded and, after a
 * quit, the cache folder. The last test starts no child and calls the cache's removal directly.
 */
#include "media/MediaCache.h"
#include "media/MediaFiles.h"
#include "platform/AsyncProcess.h"
#include "services/ProcessServices.h"
#include "support/FakeFfmpeg.h"
#include "support/ProcessAlive.h"
#include "support/MediaTestKit.h"

#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace tw;
using namespace tw::media;
using namespace tw::test;

namespace {

constexpr const char* kChildVar = "TW_MEDIA_QUIT_CHILD";

QStringList partFiles(const QString& folder)
{
    QStringList out;
    for (const QString& f : filesUnder(folder))
        if (f.contains(QLatin1String(".part-")))
            out << f;
    return out;
}

// The program under test: starts like the application, asks for a video's thumbnail from the fake
// ffmpeg (which blocks), and quits while it converts.
int childMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    ProcessServices::reset({.ffmpeg = FfmpegChoice::at(args.at(1))});
    MediaFiles::startRun();
    MediaFiles::thumbnail(args.at(2), QStringLiteral("mov"));
    // Returns before the timer exists, so nothing in here ends this run; it lasts until the test
    // kills it.
    if (qEnvironmentVariable(kChildVar) == u"stay")
        return app.exec();
    // Part files carry the pid of the process writing them. With pid 4711 the filter is
    // ".part-4711-", so the leftover the test planted does not count, and the closing dash keeps
    // pid 47 from matching 4711.
    const QString mine = QStringLiteral(".part-%1-").arg(QCoreApplication::applicationPid());
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        // Both must hold, a running child and its part file on disk. Quitting earlier would leave
        // nothing to end or remove, and the test would pass without testing anything.
        if (platform::runningChildren() > 0 && !partFiles(MediaCache::keptRoot()).filter(mine).isEmpty())
            app.quit();
    });
    poll.start(20);
    return app.exec();
}

}

class TestMediaQuit : public QObject {
    Q_OBJECT

private slots:
    void quittingEndsTheConversionsAndTheirFiles()
    {
        QTemporaryDir dir;
        FakeFfmpeg ff;
        ff.set(QStringLiteral("block"));
        ff.set(QStringLiteral("write-first"));
        const QString video = QDir(dir.path()).filePath(QStringLiteral("backup/ab/ab01"));
        writeBytes(video, "mov");
        // Left by a run that was killed, and one by a run that still goes on.
        const QString cache = MediaCache::keptRoot();
        const QString stale = QDir(cache).filePath(QStringLiteral("0123456789abcdef/thumbs/ab02.part-1-1.jpg"));
        const QString kept = QDir(cache).filePath(QStringLiteral("0123456789abcdef/ab03.jpg"));
        writeBytes(stale, "half");
        writeBytes(kept, "whole");
        {
            // Dates the leftover an hour back, before the child's start; written just now, it
            // could pass for the file of a run still going on.
            QFile f(stale);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }

        QProcess child;
        // Setting an environment replaces the inherited one as a whole, so it starts from a copy
        // and adds the variable to it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVar), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer took;
        took.start();
        child.start(QCoreApplication::applicationFilePath(), {ff.program(), video});
        // Waits longer than the limit checked below, so a quit that takes 12 s fails with its
        // measured time and not with a bare timeout.
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));

        const QList<qint64> pids = ff.pids();
        QCOMPARE(pids.size(), 1);
        QTRY_VERIFY2(!processRunning(pids[0]), "the ffmpeg child outlived the program");
        QCOMPARE(partFiles(cache), QStringList());
        QVERIFY(QFileInfo::exists(kept));
        QVERIFY(!QFileInfo::exists(stale));
    }

    // Killed without a chance to end its children (SIGKILL, a crash), the program still takes its
    // ffmpeg children with it.
    void childrenDieWithAKilledProgram()
    {
        QTemporaryDir dir;
        FakeFfmpeg ff;
        ff.set(QStringLiteral("block"));
        const QString video = QDir(dir.path()).filePath(QStringLiteral("backup/ac/ac01"));
        writeBytes(video, "mov");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVar), QStringLiteral("stay"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {ff.program(), video});
        // Whatever the outcome, no stand-in is left waiting.
        const auto reap = qScopeGuard([&ff] {
            for (qint64 pid : ff.pids())
                ::kill(pid_t(pid), SIGKILL);
        });
        QVERIFY(ff.waitForCalls(1));
        // The pid must be known before the kill, or there would be no process to watch afterwards.
        QTRY_COMPARE(ff.pids().size(), 1);
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        const QList<qint64> pids = ff.pids();
        QCOMPARE(pids.size(), 1);
        QTRY_VERIFY2(!processRunning(pids[0]), "the ffmpeg child outlived the killed program");
    }

    // A part file newer than the program belongs to a run still going on.
    void leftoversOfRunsStillGoingOnStay()
    {
        const QString cache = MediaCache::keptRoot();
        const QString fresh = QDir(cache).filePath(QStringLiteral("fedcba9876543210/ab04.part-2-1.jpg"));
        writeBytes(fresh, "half");
        // The argument is a cutoff on the file's age. A minute ago, it lies before the file just
        // written, which stays; a minute ahead, it lies after it, and the same file goes.
        MediaCache::removeLeftovers(QDateTime::currentDateTime().addSecs(-60));
        QVERIFY(QFileInfo::exists(fresh));
        MediaCache::removeLeftovers(QDateTime::currentDateTime().addSecs(60));
        QVERIFY(!QFileInfo::exists(fresh));
    }
};

int main(int argc, char** argv)
{
    // Decided before an application object is made, since childMain creates its own and a process
    // may have only one at a time. QTest would also read the child's two paths as names of test
    // functions.
    if (qEnvironmentVariableIsSet(kChildVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestMediaQuit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_media_quit.moc"
