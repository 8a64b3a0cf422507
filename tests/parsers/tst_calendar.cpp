/*
 * Writes small calendar databases into a fixture backup and reads them back with
 * tw::parseCalendar. The first test covers order, trimming, skipped events and links to missing
 * rows; the second expects an exception when the database cannot be queried.
 */
#include "parsers/CalendarExtractor.h"
#include "formats/AppleTime.h"
#include "backup/Manifest.h"
#include "support/CategoryFixturesBackup.h"

#include "formats/SqliteError.h"
#include <QtTest>

using namespace tw::test;

class TestCalendar : public QObject {
    Q_OBJECT
private slots:
    void eventsLatestFirst()
    {
        FixtureBackup b;
        const QString path = b.scratch(u"Calendar.sqlitedb"_qs);
        {
            // The inner scope closes the database before its file is added to the backup.
            FixtureDb db(path);
            db.exec(schema::calendar());
            db.exec(u"INSERT INTO Calendar (ROWID, title) VALUES (1, ' Travail ')"_qs);
            db.exec(u"INSERT INTO Location (ROWID, title) VALUES (1, 'Salle Jaurès')"_qs);
            const QString item =
                u"INSERT INTO CalendarItem (summary, location_id, start_date, calendar_id) VALUES (?, ?, ?, ?)"_qs;
            db.run(item, {u"Réunion"_qs, 1, 700000000.0, 1});
            // This row with a blank summary and the one below with none are both left out, so five
            // rows give three records.
            db.run(item, {u"   "_qs, 1, 700009000.0, 1});
            db.run(item, {u" Dentiste "_qs, QVariant(), 700005000.5, QVariant()});
            db.run(item, {QVariant(), 1, 700001000.0, 1});
            // Location and calendar 42 do not exist. The event is kept all the same, with an empty
            // location.
            db.run(item, {u"Dangling"_qs, 42, 699000000.0, 42});
        }
        b.addFile(where::homeDomain, where::calendarDb, path);
        tw::Manifest m(b.write());
        const auto records = tw::parseCalendar(m);
        QCOMPARE(records.size(), size_t(3));
        // Latest first: 700005000.5, then 700000000, then 699000000, whatever the order of
        // insertion. The half second is kept in the time.
        QCOMPARE(records[0].title, u"Dentiste"_qs);
        QCOMPARE(records[0].datetime, tw::appleTime(700005000.5));
        QCOMPARE(records[0].location, QString());
        QCOMPARE(records[0].calendar, QString());
        QCOMPARE(records[1].title, u"Réunion"_qs);
        QCOMPARE(records[1].location, u"Salle Jaurès"_qs);
        QCOMPARE(records[1].calendar, u"Travail"_qs);
        QCOMPARE(records[2].title, u"Dangling"_qs);
        QCOMPARE(records[2].location, QString());
    }

    void unreadableDatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("calendar? no. ").repeated(80);
        // SQLite opens an empty file as a database without tables, so it is the query that fails
        // here, not the file format.
        QTest::newRow("empty") << QByteArray();
    }
    void unreadableDatabase()
    {
        QFETCH(QByteArray, content);
        FixtureBackup b;
        b.add(FixtureFile{where::homeDomain, where::calendarDb, content});
        tw::Manifest m(b.write());
        // Its category fails rather than passing for an empty calendar.
        QVERIFY_THROWS_EXCEPTION(tw::SqliteError, tw::parseCalendar(m));
    }
};

QTEST_GUILESS_MAIN(TestCalendar)
#include "tst_calendar.moc"
