/*
 * Checks tw::fmtDuration on single values and tw::parseCalls on whole backups. The helper
 * callHistory writes the given rows to a database, puts it in a fixture backup and returns what
 * tw::Manifest opens. The tests then look at direction, number, duration and order, at a history
 * stored under another path, and at databases that must raise an error rather than give an empty
 * list.
 */
#include "parsers/CallsExtractor.h"
#include "formats/AppleTime.h"
#include "backup/Manifest.h"
#include "support/CategoryFixturesBackup.h"

#include "formats/SqliteError.h"
#include <QtTest>

using namespace tw::test;

namespace {

// Rows: ZDATE, ZDURATION, ZORIGINATED, ZANSWERED, ZADDRESS.
QString callHistory(FixtureBackup& b, const QList<QVariantList>& calls, const QString& domain = where::homeDomain,
                    const QString& relativePath = where::callHistoryDb)
{
    // The scratch file is only a working place; the domain and path passed to addFile decide where
    // the backup lists it.
    const QString path = b.scratch(u"CallHistory.storedata"_qs);
    {
        // Closed at the end of this block, so the rows are completely written before the file is
        // added.
        FixtureDb db(path);
        db.exec(schema::callHistory());
        for (const QVariantList& c : calls)
            db.run(u"INSERT INTO ZCALLRECORD (ZDATE, ZDURATION, ZORIGINATED, ZANSWERED, ZADDRESS) VALUES (?, ?, ?, ?, ?)"_qs,
                   c);
    }
    b.addFile(domain, relativePath, path);
    return b.write();
}


}

class TestCalls : public QObject {
    Q_OBJECT
private slots:
    void duration_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("75") << QVariant(75) << u"1:15"_qs;
        // 3725 seconds are 62 minutes and 5 seconds; minutes simply run past 59.
        QTest::newRow("no hours") << QVariant(3725) << u"62:05"_qs;
        // The fraction is cut, not rounded: rounding 59.9 would give 1:00.
        QTest::newRow("fraction cut") << QVariant(59.9) << u"0:59"_qs;
        // A missing duration counts as zero, whereas text that is no number, further down, gives
        // an empty string.
        QTest::newRow("none") << QVariant() << u"0:00"_qs;
        // Text is accepted if it holds a number, with spaces around it ignored: 61.7 is cut to 61,
        // which is 1:01.
        QTest::newRow("numeric text") << QVariant(u" 61.7 "_qs) << u"1:01"_qs;
        QTest::newRow("not a number") << QVariant(u"x"_qs) << QString();
        QTest::newRow("negative") << QVariant(-5) << u"0:55"_qs;
        // Infinity cannot be split into minutes and seconds, so the result is empty.
        QTest::newRow("infinite") << QVariant(std::numeric_limits<double>::infinity()) << QString();
    }
    void duration()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(tw::fmtDuration(sqlValueOf(value)), text);
    }

    void record_data()
    {
        QTest::addColumn<QVariant>("originated");
        QTest::addColumn<QVariant>("answered");
        QTest::addColumn<QVariant>("address");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("number");
        const QVariant none;
        // The originated flag decides first: an outgoing call stays outgoing whether or not it was
        // answered. Only for the others does the answered flag separate incoming from missed.
        QTest::newRow("outgoing, not answered") << QVariant(1) << QVariant(0) << QVariant(u"+33612345678"_qs)
                                                << u"sortant"_qs << u"+33612345678"_qs;
        QTest::newRow("outgoing whatever answered") << QVariant(1) << QVariant(1) << none << u"sortant"_qs << QString();
        QTest::newRow("incoming") << QVariant(0) << QVariant(1) << QVariant(u" 0698765432 "_qs) << u"entrant"_qs
                                  << u"0698765432"_qs;
        QTest::newRow("missed") << QVariant(0) << QVariant(0) << none << u"manqué"_qs << QString();
        QTest::newRow("missed, flags missing") << none << none << none << u"manqué"_qs << QString();
        // The text 0 counts as not set and the text yes as set, so this call is incoming.
        QTest::newRow("text flags") << QVariant(u"0"_qs) << QVariant(u"yes"_qs) << none << u"entrant"_qs << QString();
        QTest::newRow("empty text is not set") << QVariant(u""_qs) << QVariant(u""_qs) << none << u"manqué"_qs
                                               << QString();
        // Bytes are read as UTF-8 and trimmed like text, including the line break at the end.
        QTest::newRow("address as bytes") << QVariant(0) << QVariant(1) << QVariant(QByteArray(" +14155550137\n"))
                                          << u"entrant"_qs << u"+14155550137"_qs;
        // The literal is split because a hex escape takes in all hex digits that follow, so the 12
        // would otherwise become part of it. The invalid byte turns into U+FFFD and the digits
        // around it stay.
        QTest::newRow("address bytes not UTF-8") << QVariant(0) << QVariant(1) << QVariant(QByteArray("06\xff" "12"))
                                                 << u"entrant"_qs << u"06\uFFFD12"_qs;
    }
    void record()
    {
        QFETCH(QVariant, originated);
        QFETCH(QVariant, answered);
        QFETCH(QVariant, address);
        QFETCH(QString, direction);
        QFETCH(QString, number);
        FixtureBackup b;
        // One row per backup, with date and duration fixed, so only the three fetched columns
        // vary.
        tw::Manifest m(callHistory(b, {{700000000.0, 75.0, originated, answered, address}}));
        const auto records = tw::parseCalls(m);
        QCOMPARE(records.size(), size_t(1));
        QCOMPARE(tw::directionWord(records[0].direction), direction);
        QCOMPARE(records[0].number, number);
        QCOMPARE(records[0].duration, u"1:15"_qs);
        QCOMPARE(records[0].datetime, tw::appleTime(700000000.0));
    }

    void oldestFirst()
    {
        FixtureBackup b;
        const QVariant none;
        // Inserted out of order on purpose: b, a, c must come back with a first and c last. The
        // missing duration of c must not drop the call.
        tw::Manifest m(callHistory(b, {{700000300.0, 1.0, 1, 0, u"b"_qs},
                                       {700000100.0, 2.0, 1, 0, u"a"_qs},
                                       {700000900.0, none, 1, 0, u"c"_qs}}));
        const auto records = tw::parseCalls(m);
        QCOMPARE(records.size(), size_t(3));
        QCOMPARE(records[0].number, u"a"_qs);
        QCOMPARE(records[2].number, u"c"_qs);
        QCOMPARE(records[2].duration, u"0:00"_qs);
    }

    void historyUnderAnotherPathIsRead()
    {
        FixtureBackup b;
        // Neither the domain nor the path is the usual one, yet the history must still be found.
        tw::Manifest m(callHistory(b, {{700000000.0, 10.0, 0, 1, u"x"_qs}}, u"WirelessDomain"_qs,
                                   u"Library/CallHistory/CallHistory.storedata"_qs));
        QCOMPARE(tw::parseCalls(m).size(), size_t(1));
    }

    void unreadableHistoryFailsItsCategory()
    {
        // A garbage file and a missing table fail the category rather than pass for no calls.
        FixtureBackup b;
        // 1200 bytes that are no SQLite file, so reading them as a database fails.
        b.add(FixtureFile{where::homeDomain, where::callHistoryDb, QByteArray("junk").repeated(300)});
        tw::Manifest m(b.write());
        QVERIFY_THROWS_EXCEPTION(tw::SqliteError, tw::parseCalls(m));

        FixtureBackup noTable;
        const QString path = noTable.scratch(u"empty.db"_qs);
        // The temporary FixtureDb is destroyed at the end of this statement, which closes the file
        // before it is added. The result is a valid database that lacks the call table.
        FixtureDb(path).exec(u"CREATE TABLE Z_METADATA (Z_VERSION INTEGER)"_qs);
        noTable.addFile(where::homeDomain, where::callHistoryDb, path);
        tw::Manifest m2(noTable.write());
        QVERIFY_THROWS_EXCEPTION(tw::SqliteError, tw::parseCalls(m2));
    }
};

QTEST_GUILESS_MAIN(TestCalls)
#include "tst_calls.moc"
