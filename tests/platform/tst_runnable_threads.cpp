/*
 * Checks that runnableThreadsIn takes the runnable count from a load line, or gives nothing when
 * the line is cut or malformed, and that runnableThreadsNow finds a count on Linux.
 */
#include "platform/RunnableThreads.h"

#include <QtTest>

using namespace tw::platform;

class TestRunnableThreads : public QObject {
    Q_OBJECT
private slots:
    void readFromTheLoadLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("expected");  // -1: none
        // The count stands before the slash in the fourth field, so "1/467" gives 1.
        QTest::newRow("idle") << QByteArray("0.52 0.58 0.59 1/467 12345\n") << 1;
        QTest::newRow("busy") << QByteArray("29.10 18.02 9.87 37/512 99999\n") << 37;
        QTest::newRow("wide gaps") << QByteArray("0.00  0.01  0.05  2/80 7") << 2;
        QTest::newRow("empty") << QByteArray() << -1;
        QTest::newRow("cut after the averages") << QByteArray("0.52 0.58 0.59 ") << -1;
        // Without the slash the digits may be only the start of a longer number, so 12 is not
        // accepted.
        QTest::newRow("cut inside the count") << QByteArray("0.52 0.58 0.59 12") << -1;
        QTest::newRow("no number") << QByteArray("0.52 0.58 0.59 /467 1") << -1;
        QTest::newRow("negative") << QByteArray("0.52 0.58 0.59 -3/467 1") << -1;
        QTest::newRow("beyond int") << QByteArray("0.5 0.5 0.5 99999999999999/1 1") << -1;
        QTest::newRow("other text") << QByteArray("not a load line at all") << -1;
    }

    void readFromTheLoadLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, expected);
        // The view borrows the bytes of `line`, which outlives the call.
        const std::optional<int> got = runnableThreadsIn(std::string_view(line.constData(), size_t(line.size())));
        QCOMPARE(got.value_or(-1), expected);
    }

    void thisMachineSaysAtLeastThisThread()
    {
#if defined(__linux__)
        const std::optional<int> now = runnableThreadsNow();
        QVERIFY(now.has_value());
        // The thread that asks is itself running, so the count cannot be 0.
        QVERIFY(*now >= 1);
#else
        QSKIP("only Linux says how many threads are runnable");
#endif
    }
};

QTEST_GUILESS_MAIN(TestRunnableThreads)
#include "tst_runnable_threads.moc"
