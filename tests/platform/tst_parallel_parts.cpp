/*
 * Checks the helpers that split work over threads: cutting a range into parts, running parts,
 * single indices or small pieces, and choosing how many threads to use. The callbacks run on
 * several threads at once, so they count in atomics or write under a mutex, and the results are
 * compared after the call has returned. The scheduling tests use sleeps and blocked callbacks to
 * make visible which thread did what. Thread ids come from a Linux system call.
 */
#include "platform/ParallelParts.h"

#include <QtTest>

#include <atomic>
#include <map>
#include <set>
#include <mutex>
#include <thread>
#include <stdexcept>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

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
        // There are never more parts than items, so 2 items asked for in 4 parts give 2, and never
        // fewer than one part, even for no items or no parts asked.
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
        // The cuts are boundaries, one more than there are parts: 10 items in 3 parts give 4
        // values, and each neighbouring pair is one half-open range.
        QCOMPARE(int(cuts.size()) - 1, expectedParts);
        std::vector<std::atomic<int>> seen(static_cast<std::size_t>(n));
        std::atomic<int> empty = 0;
        runParts(cuts, [&](std::size_t from, std::size_t to) {
            empty += from == to;
            for (std::size_t i = from; i < to; ++i)
                ++seen[i];
        });
        // Only the range with no items may give an empty part: its single part still runs, once,
        // with from equal to to.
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
            // The checked access throws on an index outside the range instead of writing past the
            // vector.
            ++seen.at(i);
        });
        QCOMPARE(calls.load(), n);
        for (const std::atomic<int>& s : seen)
            QCOMPARE(s.load(), 1);
    }

    void piecesCoverEveryIndexOnce_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("threads");
        QTest::newRow("pieces fit") << 64 << 8 << 4;
        // 70 items in pieces of 8 make 8 full pieces and a last one of 6.
        QTest::newRow("last piece shorter") << 70 << 8 << 3;
        QTest::newRow("fewer pieces than threads") << 5 << 4 << 8;
        QTest::newRow("one thread") << 33 << 4 << 1;
        QTest::newRow("nothing") << 0 << 4 << 4;
        // A piece size of 0 must still cover the 3 items, neither looping forever nor skipping
        // them.
        QTest::newRow("no piece size") << 3 << 0 << 2;
    }

    void piecesCoverEveryIndexOnce()
    {
        QFETCH(int, n);
        QFETCH(int, piece);
        QFETCH(int, threads);
        std::vector<std::atomic<int>> seen(static_cast<std::size_t>(n));
        std::atomic<int> empty = 0;
        runPieces(std::size_t(n), std::size_t(piece), threads, [&](std::size_t from, std::size_t to) {
            empty += from >= to;
            for (std::size_t i = from; i < to; ++i)
                ++seen.at(i);
        });
        // Unlike runParts, runPieces must not call back with an empty range, so with no items the
        // callback does not run at all.
        QCOMPARE(empty.load(), 0);
        for (const std::atomic<int>& s : seen)
            QCOMPARE(s.load(), 1);
    }

    // A thread held up on its piece leaves the pieces it has not begun to the others.
    void aHeldUpThreadLeavesTheRestToTheOthers()
    {
        std::mutex lock;
        std::map<std::size_t, std::thread::id> ranBy;
        // With a piece size of 1, from is the piece's number. The thread that takes piece 0 sleeps
        // 300 ms while the other 63 are almost free; had it reserved pieces in advance, they would
        // be recorded under its id.
        runPieces(64, 1, 4, [&](std::size_t from, std::size_t) {
            if (from == 0)
                QThread::msleep(300);
            const std::lock_guard<std::mutex> hold(lock);
            ranBy[from] = std::this_thread::get_id();
        });
        QCOMPARE(ranBy.size(), std::size_t(64));
        for (const auto& [piece, thread] : ranBy)
            if (piece != 0)
                QVERIFY2(thread != ranBy[0], qPrintable(QString::number(piece)));
    }

    // Calls share kept threads: a thread started per call would show as a new thread each time.
    void callsStartNoThreadOfTheirOwn()
    {
        std::mutex lock;
        std::set<long> ran;
        // One new thread per call would leave at least 20 ids after 20 calls. Kept threads come
        // back under the same id, so the set stays smaller.
        for (int call = 0; call < 20; ++call)
            runPieces(16, 1, 4, [&](std::size_t, std::size_t) {
                // The pause makes a piece last long enough for other threads to join in before the
                // caller has done them all.
                QThread::usleep(500);
                const std::lock_guard<std::mutex> hold(lock);
                // The kernel's id is used because a std::thread::id may be given again to a new
                // thread once the old one has ended, which would hide newly started threads.
                ran.insert(long(::syscall(SYS_gettid)));
            });
        QVERIFY2(ran.size() < 20, qPrintable(QString::number(ran.size())));
    }

    // With every kept thread held by another call, a call does its pieces itself and returns.
    void aCallDoesNotWaitForBusyHelpers()
    {
        std::atomic<bool> release = false;
        std::atomic<int> held = 0;
        std::thread other([&] {
            runPieces(8, 1, 8, [&](std::size_t, std::size_t) {
                ++held;
                while (!release)
                    QThread::msleep(1);
            });
        });
        // Each callback blocks until the release, so the count reaches 8 only when eight threads
        // hold one piece each.
        QTRY_COMPARE(held.load(), 8);
        std::atomic<int> done = 0;
        // If this call waited for a helper it would hang, since the helpers are let go only after
        // it returns. The count of 8 checked below shows that they were still held.
        runPieces(32, 1, 4, [&](std::size_t, std::size_t) { ++done; });
        QCOMPARE(done.load(), 32);
        QCOMPARE(held.load(), 8);
        release = true;
        other.join();
    }

    void threadsFollowTheFreeCores_data()
    {
        QTest::addColumn<int>("cores");
        QTest::addColumn<int>("runnable");  // -1: the system gives no count
        QTest::addColumn<int>("most");
        QTest::addColumn<double>("load");  // -1: no load average
        QTest::addColumn<int>("threads");
        QTest::newRow("quiet machine") << 8 << 1 << 8 << -1.0 << 8;
        QTest::newRow("quiet machine, fewer asked") << 8 << 1 << 4 << -1.0 << 4;
        // The runnable count includes the calling thread: with 4 runnable on 8 cores, 3 cores are
        // taken by others and 5 remain. The result is capped by the number asked for and never
        // falls below 1.
        QTest::newRow("some cores taken") << 8 << 4 << 8 << -1.0 << 5;
        QTest::newRow("every core taken") << 8 << 8 << 8 << -1.0 << 1;
        QTest::newRow("more threads than cores") << 8 << 17 << 8 << -1.0 << 1;
        QTest::newRow("one core") << 1 << 1 << 8 << -1.0 << 1;
        // Without a usable count, the cores and the number asked for decide alone: 8 cores and 4
        // asked give 4. A count of 0 is treated the same way.
        QTest::newRow("no count") << 8 << -1 << 4 << -1.0 << 4;
        QTest::newRow("a count of none") << 4 << 0 << 8 << -1.0 << 4;
        QTest::newRow("a quiet instant of a busy minute") << 8 << 2 << 8 << 17.3 << 1;
        // The busier of the two figures wins: 2 runnable alone would leave 7 threads, but the load
        // of 4.4 brings it down to 5. In the next row the 6 runnable threads outweigh the load of
        // 1.2 and leave 3.
        QTest::newRow("a quiet instant of a half busy minute") << 8 << 2 << 8 << 4.4 << 5;
        QTest::newRow("a busy instant of a quiet minute") << 8 << 6 << 8 << 1.2 << 3;
        QTest::newRow("a quiet minute") << 8 << 1 << 8 << 0.3 << 8;
    }

    void threadsFollowTheFreeCores()
    {
        QFETCH(int, cores);
        QFETCH(int, runnable);
        QFETCH(int, most);
        QFETCH(double, load);
        QFETCH(int, threads);
        // Negative values in the table stand for a missing figure and are passed on as an empty
        // optional.
        QCOMPARE(threadsForFreeCores(cores, runnable < 0 ? std::nullopt : std::optional<int>(runnable), most,
                                     load < 0 ? std::nullopt : std::optional<double>(load)),
                 threads);
    }

    // With a busy thread beside every core (twice over), an answer's pieces and a job's parts are
    // done on one thread; once the threads stop, on more again.
    void aBusyMachineGetsOneThread()
    {
        const int cores = coresOfThisProcess();
        std::atomic<bool> stop = false;
        std::vector<std::thread> busy;
        for (int i = 0; i < 2 * cores; ++i)
            busy.emplace_back([&] {
                // Spins without sleeping so that the thread stays runnable and is counted as load.
                while (!stop)
                    ;
            });
        QThread::msleep(50);
        // Asked again after the last answer has aged.
        QThread::msleep(20);
        const int answers = threadsForAnswers();
        QThread::msleep(20);
        const int parts = partsForThisMachine();
        // The threads are stopped and joined before any comparison: a failed QCOMPARE returns at
        // once, and destroying a thread that is still joinable would terminate the program.
        stop = true;
        for (std::thread& t : busy)
            t.join();
        QCOMPARE(answers, 1);
        QCOMPARE(parts, 1);
    }

    void aFailedPieceStopsTheRestAndReachesTheCaller()
    {
        std::atomic<int> begun = 0;
        bool thrown = false;
        try {
            // A single thread takes the pieces in order, which makes the count exact: pieces 0 to
            // 10 begin, the failing one included as it counts before it throws, and the other 989
            // never start.
            runPieces(1000, 1, 1, [&](std::size_t from, std::size_t) {
                ++begun;
                if (from == 10)
                    throw std::runtime_error("piece");
            });
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(begun.load(), 11);
    }

    // Every part runs to its end even when another fails; the failure then reaches the caller.
    void aFailedPartReachesTheCallerAfterTheOthers()
    {
        std::atomic<int> done = 0;
        bool thrown = false;
        try {
            // Four items in four parts give one index each. Part 2 fails at once while the others
            // still sleep, so a count of 3 shows that runParts waited for them before passing the
            // failure on. The wait is needed as the callback refers to local variables of this
            // test.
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
