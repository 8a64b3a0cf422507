/*
 * Checks how a file path becomes the URI that opens a SQLite database as immutable, first as text
 * and then with a real file. The data rows pair a path with the exact bytes expected; the last
 * test opens a file with reserved characters in its name and reads a value back.
 */
#include "formats/SqlDb.h"
#include "support/BackupSqlite.h"

#include <QtTest>

class TestSqliteUri : public QObject {
    Q_OBJECT
private slots:
    void uri_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("uri");
        QTest::newRow("local") << u"/home/ana/backup/Manifest.db"_qs << QByteArray("file:///home/ana/backup/Manifest.db?immutable=1");
        QTest::newRow("drive") << u"C:/Users/Ana/Manifest.db"_qs << QByteArray("file:///C%3A/Users/Ana/Manifest.db?immutable=1");
        QTest::newRow("network share") << u"//nas/share/backup/Manifest.db"_qs
                                       << QByteArray("file:////nas/share/backup/Manifest.db?immutable=1");
        QTest::newRow("reserved characters") << u"/b/a b#1?x=%&y;é/sms.db"_qs
                                             << QByteArray("file:///b/a%20b%231%3Fx%3D%25%26y%3B%C3%A9/sms.db?immutable=1");
    }
    void uri()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, uri);
        QCOMPARE(tw::immutableDatabaseUri(path), uri);
    }

    // A path written with a leading "//" opens like any other (on Linux it names the same file).
    void doubleSlashPathOpens()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"a #?.db"_qs);
        {
            // The inner scope ends the fixture before the same file is opened read-only.
            tw::test::FixtureDb db(file);
            db.exec(u"CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (7);"_qs);
        }
        tw::SqlDb db = tw::SqlDb::openReadOnly(u"/"_qs + file);
        tw::SqlStatement q = db.prepare(u"SELECT v FROM t"_qs);
        QVERIFY(q.next());
        QCOMPARE(q.text(0), u"7"_qs);
    }
};

QTEST_GUILESS_MAIN(TestSqliteUri)
#include "tst_sqlite_uri.moc"
