#include "formats/QueryAbort.h"
#include "formats/SqlDb.h"
#include "support/BackupSqlite.h"

#include <QtTest>

// A database is read as tables: a query may read plain tables' stored columns and call the
// functions the readers use; a view, a virtual table, a computed column or another function fails
// its prepare with NotATable (an error that fails the category), before anything is computed.
class TestTablesOnly : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _tmp;
    QString _db;

private slots:
    void initTestCase()
    {
        _db = _tmp.filePath(u"t.db"_qs);
        tw::test::FixtureDb db(_db);
        db.exec(u"CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, note TEXT);"
                "INSERT INTO t (name, note) VALUES ('Ana', NULL), ('Zoé', 'x');"
                "CREATE TABLE g (id INTEGER PRIMARY KEY, name TEXT, big TEXT AS (printf('%.*c', 400000000, 'A')) VIRTUAL, "
                "kept TEXT AS (upper(name)) STORED);"
                "INSERT INTO g (name) VALUES ('a');"
                "CREATE VIEW v AS SELECT id, name, note FROM t;"
                "CREATE VIEW constant AS SELECT 1 AS id;"
                "CREATE VIRTUAL TABLE f USING fts5(body);"
                "INSERT INTO f (body) VALUES ('texte')"_qs);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("a view") << u"SELECT name FROM v"_qs;
        QTest::newRow("a view counted") << u"SELECT count(*) AS n FROM v"_qs;
        QTest::newRow("a view of constants") << u"SELECT count(*) AS n FROM constant"_qs;
        QTest::newRow("a view joined") << u"SELECT t.name FROM t LEFT JOIN v ON v.id = t.id"_qs;
        QTest::newRow("a virtual table") << u"SELECT body FROM f"_qs;
        QTest::newRow("a computed column") << u"SELECT big FROM g"_qs;
        QTest::newRow("another function") << u"SELECT printf('%.*c', 400000000, 'A') AS x FROM t"_qs;
        QTest::newRow("a blob of random bytes") << u"SELECT randomblob(100000000) AS x FROM t"_qs;
        QTest::newRow("a table-valued function") << u"SELECT name FROM pragma_table_info('t')"_qs;
    }

    void refused()
    {
        QFETCH(QString, sql);
        tw::SqlDb db = tw::SqlDb::openReadOnly(_db);
        QVERIFY_THROWS_EXCEPTION(tw::NotATable, db.prepare(sql));
        // The connection goes on reading tables.
        tw::SqlStatement q = db.prepare(u"SELECT name FROM t ORDER BY id"_qs);
        QVERIFY(q.next());
        QCOMPARE(q.text(q.column("name")), u"Ana"_qs);
    }

    void tablesAndTheReadersFunctions()
    {
        tw::SqlDb db = tw::SqlDb::openReadOnly(_db);
        tw::SqlStatement q = db.prepare(
            u"SELECT count(*) AS n, min(id) AS lo, max(id) AS hi, max(coalesce(note, '')) AS note FROM t "
            "WHERE name LIKE ? OR name NOT LIKE 'A%'"_qs);
        q.bind(1, u"ana"_qs);
        QVERIFY(q.next());
        QCOMPARE(q.text(q.column("n")), u"2"_qs);
        QCOMPARE(q.text(q.column("note")), u"x"_qs);
        // A stored generated column is data like any other.
        tw::SqlStatement g = db.prepare(u"SELECT name, kept FROM g"_qs);
        QVERIFY(g.next());
        QCOMPARE(g.text(g.column("kept")), u"A"_qs);
    }
};

QTEST_GUILESS_MAIN(TestTablesOnly)
#include "tst_tables_only.moc"
