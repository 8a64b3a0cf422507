#include "formats/QueryAbort.h"
#include "formats/SqlDb.h"
#include "support/BackupSqlite.h"

#include <QtTest>

#include <thread>

namespace {

// Counts to `n` through a recursive query: its work grows with n, its database is tiny.
const QString kCount = u"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < %1) "
                       "SELECT max(n) AS top FROM r"_qs;

}

class TestQueryBudget : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _tmp;
    QString _db;

private slots:
    void initTestCase()
    {
        _db = _tmp.filePath(u"t.db"_qs);
        tw::test::FixtureDb db(_db);
        db.exec(u"CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1)"_qs);
    }

    // Within its budget a query reads all it asks; past it, it throws QueryTooLong (an error that
    // fails the category, not an SQLite one that an extractor swallows).
    void budgetBoundsOneStatement()
    {
        tw::SqlDb db = tw::SqlDb::openReadOnly(_db, 2'000'000);
        {
            tw::SqlStatement q = db.prepare(kCount.arg(1000));
            QVERIFY(q.next());
            QCOMPARE(q.text(q.column("top")), u"1000"_qs);
        }
        tw::SqlStatement big = db.prepare(kCount.arg(100'000'000));
        QVERIFY_THROWS_EXCEPTION(tw::QueryTooLong, big.next());
        // The next statement starts with a budget of its own.
        tw::SqlStatement again = db.prepare(kCount.arg(1000));
        QVERIFY(again.next());
    }

    // Each run of a statement reused after reset() has the whole budget.
    void resetStartsAFreshBudget()
    {
        tw::SqlDb db = tw::SqlDb::openReadOnly(_db, 2'000'000);
        tw::SqlStatement q = db.prepare(kCount.arg(20'000));
        for (int i = 0; i < 50; ++i) {
            q.reset();
            QVERIFY(q.next());
        }
    }

    void sizeBasedBudgetHasItsFloor()
    {
        tw::SqlDb db = tw::SqlDb::openReadOnly(_db);
        tw::SqlStatement q = db.prepare(kCount.arg(1'000'000));
        QVERIFY(q.next());
    }

    // A value longer than the file could hold, or more bytes in all than the connection's budget
    // (a floor plus a share of the file's size), throws TooMuchData rather than taking the memory.
    void valuesPastTheFileStop()
    {
        tw::SqlDb db = tw::SqlDb::openReadOnly(_db);
        tw::SqlStatement doubling = db.prepare(
            u"WITH RECURSIVE r(n, s) AS (SELECT 1, 'ab' UNION ALL SELECT n + 1, s || s FROM r WHERE n < 40) "
            "SELECT max(n) AS n, max(s) AS s FROM r"_qs);
        QVERIFY_THROWS_EXCEPTION(tw::TooMuchData, doubling.next());
        // Each value below the limit, many of them together past the budget.
        const QString chunk(int(tw::kValueLengthFloor / 2), u'x');
        tw::SqlStatement many = db.prepare(
            u"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 1000) SELECT ?1 AS s FROM r"_qs);
        many.bind(1, chunk);
        qint64 rows = 0;
        QVERIFY_THROWS_EXCEPTION(tw::TooMuchData, [&] {
            while (many.next())
                ++rows;
        }());
        QVERIFY(rows > 0);
        QVERIFY(rows * chunk.size() <= tw::kValueBytesFloor);
    }

    // Last: quitting interrupts a query running on another thread, and later ones fail at once.
    void quittingInterruptsRunningQueries()
    {
        std::atomic<bool> started{false};
        std::exception_ptr failure;
        std::thread reader([&] {
            try {
                tw::SqlDb db = tw::SqlDb::openReadOnly(_db, std::numeric_limits<qint64>::max() / 2);
                tw::SqlStatement q = db.prepare(
                    u"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT max(n) AS top FROM r"_qs);
                started = true;
                q.next();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        QTRY_VERIFY(started.load());
        QTest::qWait(50);
        tw::interruptAllQueries();
        reader.join();
        QVERIFY(failure);
        QVERIFY_THROWS_EXCEPTION(tw::QueryInterrupted, std::rethrow_exception(failure));
        QVERIFY_THROWS_EXCEPTION(tw::QueryInterrupted, tw::SqlDb::openReadOnly(_db));
    }
};

QTEST_GUILESS_MAIN(TestQueryBudget)
#include "tst_query_budget.moc"
