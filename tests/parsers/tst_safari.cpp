/*
 * Checks which Safari history tw::parseSafari reads from a backup and which of its visits become
 * records. One test writes several visits into a single database; the lookup test spreads
 * one-visit databases over several places and tells them apart by url. Finding no history gives an
 * empty list, while a history file that cannot be read throws.
 */
#include "parsers/SafariExtractor.h"
#include "formats/AppleTime.h"
#include "backup/Manifest.h"
#include "support/CategoryFixturesBackup.h"

#include "formats/SqliteError.h"
#include <QtTest>

using namespace tw::test;

namespace {

// A history database whose only visit has the given title; the item's url is `url`.
QString historyDb(const FixtureBackup& b, const QString& name, const QString& url)
{
    // The database object is local, so it is gone by the time the caller uses the returned path.
    const QString path = b.scratch(name);
    FixtureDb db(path);
    db.exec(schema::safari());
    db.run(u"INSERT INTO history_items (id, url) VALUES (1, ?)"_qs, {url});
    db.exec(u"INSERT INTO history_visits (history_item, visit_time, title) VALUES (1, 700000000.0, 'page')"_qs);
    return path;
}

}

class TestSafari : public QObject {
    Q_OBJECT
private slots:
    void visitsLatestFirst()
    {
        FixtureBackup b;
        const QString path = b.scratch(u"History.db"_qs);
        {
            FixtureDb db(path);
            db.exec(schema::safari());
            // Item 1 has blanks around its url, item 2 has a null one and item 3 an empty one.
            // Only item 1 can yield records.
            db.exec(u"INSERT INTO history_items (id, url) VALUES (1, ' https://a.example/ '), (2, NULL), (3, '')"_qs);
            const QString visit = u"INSERT INTO history_visits (history_item, visit_time, title) VALUES (?, ?, ?)"_qs;
            db.run(visit, {1, 700000000.25, u" Page A "_qs});
            db.run(visit, {2, 700000500.0, u"no address"_qs});
            db.run(visit, {3, 700000600.0, u"empty address"_qs});
            // No item has id 99, so this visit has no address to show and is dropped.
            db.run(visit, {99, 700000700.0, u"dangling"_qs});
            db.run(visit, {1, 700000900.0, QVariant()});
        }
        b.addFile(where::safariGroupDomain, u"Library/Safari/History.db"_qs, path);
        tw::Manifest m(b.write());
        const auto records = tw::parseSafari(m);
        // Of five visits, those to items 2, 3 and 99 are left out. Both visits to item 1 stay, so
        // repeated visits are not merged.
        QCOMPARE(records.size(), size_t(2));
        // The latest visit, at 700000900, was inserted last and has a null title, which becomes an
        // empty string without costing the record.
        QCOMPARE(records[0].title, QString());
        QCOMPARE(records[0].url, u"https://a.example/"_qs);
        QCOMPARE(records[0].datetime, tw::appleTime(700000900.0));
        QCOMPARE(records[1].title, u"Page A"_qs);
    }

    // Which copy of the history is read when several places hold one.
    void historyLookup_data()
    {
        QTest::addColumn<QStringList>("places"); // domain|relative path, each holding a history of its own
        QTest::addColumn<QString>("read");       // the place whose history is read, empty for none
        const QString group = where::safariGroupDomain;
        const QString home = where::homeDomain + u"|Library/Safari/History.db"_qs;
        const QString app = u"AppDomain-com.apple.mobilesafari|Library/Safari/History.db"_qs;
        // The home copy is added before the group copy, so the result shows that the order of
        // adding does not decide.
        QTest::newRow("app group first") << QStringList{home, group + u"|Library/History.db"_qs, app}
                                         << group + u"|Library/History.db"_qs;
        QTest::newRow("home domain") << QStringList{app, home} << home;
        QTest::newRow("any domain, exact path") << QStringList{app} << app;
        // The file is there, but its path in lower case does not match, and that gives no records
        // rather than an error.
        QTest::newRow("path case differs")
            << QStringList{u"AppDomain-com.apple.mobilesafari|library/safari/history.db"_qs} << QString();
        QTest::newRow("other history files") << QStringList{u"HomeDomain|Library/com.apple.internal.ck/history.db"_qs}
                                             << QString();
    }
    void historyLookup()
    {
        QFETCH(QStringList, places);
        QFETCH(QString, read);
        FixtureBackup b;
        int n = 0;
        for (const QString& p : places) {
            const QStringList parts = p.split(u'|');
            // The place itself is stored as the url, so the one record read back names the
            // database it came from. The counter gives each copy its own scratch file: h1.db,
            // h2.db and so on.
            b.addFile(parts[0], parts[1], historyDb(b, u"h%1.db"_qs.arg(++n), p));
        }
        tw::Manifest m(b.write());
        const auto records = tw::parseSafari(m);
        if (read.isEmpty()) {
            QCOMPARE(records.size(), size_t(0));
            return;
        }
        // One record in all, even with three histories present: the copies are not combined.
        QCOMPARE(records.size(), size_t(1));
        QCOMPARE(records[0].url, read);
    }

    void unreadableHistory()
    {
        FixtureBackup b;
        // 2048 bytes without an SQLite header: the file is found but cannot be opened as a
        // database.
        b.add(FixtureFile{where::homeDomain, where::safariHomeDb, QByteArray("nope").repeated(512)});
        tw::Manifest m(b.write());
        QVERIFY_THROWS_EXCEPTION(tw::SqliteError, tw::parseSafari(m));
    }
};

QTEST_GUILESS_MAIN(TestSafari)
#include "tst_safari.moc"
