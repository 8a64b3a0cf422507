#include "platform/ParallelParts.h"

#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <vector>

using namespace tw;

class TestParallelParts : public QObject {
    Q_OBJECT
private slots:
    void cutsCoverEveryIndexOnce_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("parts");
        QTest::addColumn<int>("expectedParts");
        QTest::newRow("even") << 100 << 4 << 4;
        QTest::newRow("uneven") << 10 << 3 << 3;
        QTest::newRow("fewer items than parts") << 2 << 4 << 2;
        QTest::newRow("nothing") << 0 << 4 << 1;
        QTest::newRow("no parts asked") << 5 << 0 << 1;
    }

    void cutsCoverEveryIndexOnce()
    {
        QFETCH(int, n);
        QFETCH(int, parts);
        QFETCH(int, expectedParts);
        const std::vector<std::size_t> cuts = equalCuts(std::size_t(n), parts);
        QCOMPARE(int(cuts.size()) - 1, expectedParts);
        std::vector<std::atomic<int>> seen(static_cast<std::size_t>(n));
        std::atomic<int> empty = 0;
        runParts(cuts, [&](std::size_t from, std::size_t to) {
            empty += from == to;
            for (std::size_t i = from; i < to; ++i)
                ++seen[i];
        });
        QCOMPARE(empty.load(), n == 0 ? 1 : 0);
        for (const std::atomic<int>& s : seen)
            QCOMPARE(s.load(), 1);
    }

    void eachIndexRunsOnce_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("several") << 5;
    }

    void eachIndexRunsOnce()
    {
        QFETCH(int, n);
        std::vector<std::atomic<int>> seen(static_cast<std::size_t>(n));
        std::atomic<int> calls = 0;
        runEach(std::size_t(n), [&](std::size_t i) {
            ++calls;
            ++seen.at(i);
        });
        QCOMPARE(calls.load(), n);
        for (const std::atomic<int>& s : seen)
            QCOMPARE(s.load(), 1);
    }

    // Every part runs to its end even when another fails; the failure then reaches the caller.
    void aFailedPartReachesTheCallerAfterTheOthers()
    {
        std::atomic<int> done = 0;
        bool thrown = false;
        try {
            runParts(equalCuts(4, 4), [&](std::size_t from, std::size_t) {
                if (from == 2)
                    throw std::runtime_error("part");
                QThread::msleep(20);
                ++done;
            });
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(done.load(), 3);
    }
};

QTEST_GUILESS_MAIN(TestParallelParts)
#include "tst_parallel_parts.moc"
