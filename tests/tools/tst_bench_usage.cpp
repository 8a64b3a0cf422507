#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

QStringList benches()
{
#ifdef TW_BENCHES
    return QString::fromLatin1(TW_BENCHES).split(u',', Qt::SkipEmptyParts);
#else
    return {};
#endif
}

QString program(const QString& bench)
{
    return QStringLiteral(TW_BINARY_DIR "/bench/") + bench;
}

// A private TMPDIR for a benchmark, offscreen.
QProcessEnvironment environment(const QTemporaryDir& tmp)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TMPDIR"_qs, tmp.path());
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    return env;
}

QStringList leftIn(const QTemporaryDir& tmp)
{
    return QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

}

// A benchmark asked for its usage gives it and runs nothing; one given what it does not take refuses;
// one stopped by a signal takes its temporary files with it.
class TestBenchUsage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (benches().isEmpty())
            QSKIP("built without the benchmarks");
    }

    void commandLines_data()
    {
        QTest::addColumn<QString>("bench");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        for (const QString& b : benches()) {
            const QByteArray name = b.toUtf8();
            QTest::addRow("%s -h", name.constData()) << b << QStringList{u"-h"_qs} << 0;
            QTest::addRow("%s --help", name.constData()) << b << QStringList{u"--help"_qs} << 0;
            QTest::addRow("%s --bogus", name.constData()) << b << QStringList{u"--bogus"_qs} << 2;
            QTest::addRow("%s word", name.constData()) << b << QStringList{u"word"_qs} << 2;
        }
        QTest::newRow("a count in letters") << u"bench_read"_qs << QStringList{u"--messages"_qs, u"many"_qs} << 2;
        QTest::newRow("a count without its number") << u"bench_explorer"_qs << QStringList{u"--messages"_qs} << 2;
        QTest::newRow("a size without its x") << u"bench_media"_qs << QStringList{u"--size"_qs, u"2000"_qs} << 2;
        QTest::newRow("a count list with a word") << u"bench_exports"_qs << QStringList{u"--rows=10,many"_qs} << 2;
        QTest::newRow("help after good options") << u"bench_masking"_qs << QStringList{u"--people"_qs, u"3"_qs, u"--help"_qs} << 0;
    }

    void commandLines()
    {
        QFETCH(QString, bench);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QTemporaryDir tmp;
        QProcess p;
        p.setProcessEnvironment(environment(tmp));
        p.start(program(bench), args);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), code);
        const QByteArray usage = "usage: " + bench.toUtf8() + ' ';
        const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
        QVERIFY2((code == 0 ? out : err).startsWith(usage), (out + err).constData());
        QVERIFY2((code == 0 ? err : out).isEmpty(), (out + err).constData());
        QCOMPARE(leftIn(tmp), QStringList());
    }

    void aSignalTakesTheTemporaryFolder_data()
    {
        QTest::addColumn<QString>("bench");
        QTest::addColumn<int>("signal");
        for (const QString& b : benches())
            QTest::addRow("%s, SIGTERM", b.toUtf8().constData()) << b << int(SIGTERM);
        QTest::newRow("bench_read, SIGINT") << u"bench_read"_qs << int(SIGINT);
        QTest::newRow("bench_photos, SIGINT") << u"bench_photos"_qs << int(SIGINT);
    }

    void aSignalTakesTheTemporaryFolder()
    {
        QFETCH(QString, bench);
        QFETCH(int, signal);
        QTemporaryDir tmp;
        QProcess p;
        p.setProcessEnvironment(environment(tmp));
        // A group of its own, as a terminal's Ctrl+C reaches a benchmark and what it started.
        p.setChildProcessModifier([] { ::setpgid(0, 0); });
        p.start(program(bench), {});
        QVERIFY(p.waitForStarted());
        // Its folder is there, and has begun to fill when the benchmark writes files.
        QDeadlineTimer made(60000);
        while (leftIn(tmp).isEmpty() && !made.hasExpired() && p.state() == QProcess::Running)
            QTest::qWait(20);
        QVERIFY2(!leftIn(tmp).isEmpty(), "no temporary folder made");
        QTest::qWait(500);
        ::kill(-pid_t(p.processId()), signal);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        // What it started has gone too; what its threads wrote at the last moment goes just after.
        QTRY_COMPARE_WITH_TIMEOUT(leftIn(tmp), QStringList(), 20000);
    }
};

QTEST_GUILESS_MAIN(TestBenchUsage)
#include "tst_bench_usage.moc"
