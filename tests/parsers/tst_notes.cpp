/*
 * Builds small note databases inside fixture backups and checks the records that tw::parseNotes
 * makes of them. noteStore writes the rows to a scratch file, adds that file to the backup and
 * returns the result of b.write(), from which a test opens its Manifest before parsing. The
 * table-driven test feeds one row at a time, while the others cover order, another storage path
 * and a schema without the expected columns.
 */
#include "parsers/NotesExtractor.h"
#include "formats/AppleTime.h"
#include "backup/Manifest.h"
#include "support/CategoryFixturesBackup.h"

#include "formats/SqliteError.h"
#include <QtTest>

using namespace tw::test;

namespace {

// Rows: ZTITLE1, ZMODIFICATIONDATE1, ZCREATIONDATE1, ZDATA (null: no data row).
QString noteStore(FixtureBackup& b, const QList<QVariantList>& notes, const QString& relativePath = where::notesDb)
{
    const QString path = b.scratch(u"NoteStore.sqlite"_qs);
    {
        // The inner scope destroys the FixtureDb before addFile receives the path, so the file is
        // handed over only once the writer is done with it.
        FixtureDb db(path);
        db.exec(schema::notes());
        int pk = 0;
        for (const QVariantList& n : notes) {
            ++pk;
            db.run(u"INSERT INTO ZICCLOUDSYNCINGOBJECT (Z_PK, ZTITLE1, ZMODIFICATIONDATE1, ZCREATIONDATE1) "
                   "VALUES (?, ?, ?, ?)"_qs,
                   {pk, n[0], n[1], n[2]});
            // A null fourth value leaves out the ZICNOTEDATA row altogether, which is a different
            // case from a row holding unreadable bytes.
            if (!n[3].isNull())
                db.run(u"INSERT INTO ZICNOTEDATA (ZNOTE, ZDATA) VALUES (?, ?)"_qs, {pk, n[3]});
        }
    }
    b.addFile(where::notesDomain, relativePath, path);
    return b.write();
}

}

class TestNotes : public QObject {
    Q_OBJECT
private slots:
    void note_data()
    {
        QTest::addColumn<QVariantList>("row");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("datetime");
        const QVariant none;
        // The two dates differ so that the expected value shows which column was used: the
        // modification date wins, and the creation date is taken when the first is null.
        const QString modified = tw::appleTime(700000000.0);
        const QString created = tw::appleTime(690000000.0);
        // The title loses its outer blanks. In the body the three blanks become one and the double
        // line break also becomes one blank, but the single line break after Courses stays.
        QTest::newRow("gzip body") << QVariantList{u" Courses "_qs, 700000000.0, 690000000.0,
                                                   gzipBytes(u"Courses\nPain   Lait\n\nŒufs"_qs.toUtf8())}
                                   << true << u"Courses"_qs << u"Courses\nPain Lait Œufs"_qs << modified;
        QTest::newRow("untitled") << QVariantList{none, 700000000.0, none, gzipBytes("Rappeler le garage")} << true
                                  << u"(sans titre)"_qs << u"Rappeler le garage"_qs << modified;
        QTest::newRow("title without data") << QVariantList{u"New Note"_qs, none, 690000000.0, none} << true
                                            << u"New Note"_qs << QString() << created;
        QTest::newRow("neither date") << QVariantList{u"x"_qs, none, none, none} << true << u"x"_qs << QString()
                                      << QString();
        // A title of blanks and four control bytes leave neither title nor body, so the row gives
        // no record. In the row above, a title alone is enough to be listed.
        QTest::newRow("blank title, nothing readable")
            << QVariantList{u"  "_qs, 700000000.0, none, QByteArray("\x01\x02\x03\x04")} << false << QString()
            << QString() << QString();
        // Inflating fails, so the stored bytes are read as text: 0x1f is dropped as a leading
        // control byte and 0x8b, invalid as UTF-8, turns into U+FFFD.
        QTest::newRow("magic but not gzip") << QVariantList{u"n"_qs, 700000000.0, none, QByteArray("\x1f\x8bplain words")}
                                            << true << u"n"_qs << u"\uFFFDplain words"_qs << modified;
        QTest::newRow("text data is no body") << QVariantList{u"t"_qs, 700000000.0, none, u"stored as text"_qs} << true
                                              << u"t"_qs << QString() << modified;
        // The length is given because the literal holds a zero byte, which would otherwise end the
        // array early. It is 8 + 3 + 15 + 3 bytes plus the closing zero, 30 in all.
        QTest::newRow("locked note") << QVariantList{u"Codes"_qs, 700000000.0, none,
                                                     QByteArray("bplist00\xd4\x01\x02NSKeyedArchiver\x00\x9c\x11", 30)}
                                     << true << u"Codes"_qs << u"bplist00\uFFFD NSKeyedArchiver \uFFFD"_qs
                                     << modified;
    }
    void note()
    {
        QFETCH(QVariantList, row);
        QFETCH(bool, listed);
        FixtureBackup b;
        tw::Manifest m(noteStore(b, {row}));
        const auto records = tw::parseNotes(m);
        QCOMPARE(records.size(), size_t(listed ? 1 : 0));
        // An unlisted row has no record, so reading records[0] below would be out of range.
        if (!listed)
            return;
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, datetime);
        QCOMPARE(records[0].title, title);
        QCOMPARE(records[0].body, body);
        QCOMPARE(records[0].datetime, datetime);
    }

    void lastModifiedFirstAndFolderRowsLeftOut()
    {
        FixtureBackup b;
        const QVariant none;
        // The folder row has no title and no data.
        tw::Manifest m(noteStore(b, {{u"old"_qs, 600000000.0, none, none},
                                     {none, none, none, none},
                                     {u"new"_qs, 700000000.0, none, noteData(QString(5000, u'n'))}},
                                 u"Library/Private/NoteStore.sqlite"_qs));
        // The older note was inserted first, so only sorting by date can put the new one at index
        // 0.
        const auto records = tw::parseNotes(m);
        QCOMPARE(records.size(), size_t(2));
        QCOMPARE(records[0].title, u"new"_qs);
        // The 5000 letters come back as 2000: the cut for long bodies applies to parsed records
        // too.
        QCOMPARE(records[0].body.size(), 2000);
        QCOMPARE(records[1].title, u"old"_qs);
    }

    // A schema the query does not know fails the category rather than passing for no notes.
    void oldSchemaFailsItsCategory()
    {
        FixtureBackup b;
        const QString path = b.scratch(u"NoteStore.sqlite"_qs);
        {
            FixtureDb db(path);
            // Both date columns are absent here, while the row 'a' is a real note that an empty
            // result would silently hide.
            db.exec(u"CREATE TABLE ZICCLOUDSYNCINGOBJECT (Z_PK INTEGER PRIMARY KEY, ZTITLE1 VARCHAR);"
                    "CREATE TABLE ZICNOTEDATA (Z_PK INTEGER PRIMARY KEY, ZNOTE INTEGER, ZDATA BLOB);"
                    "INSERT INTO ZICCLOUDSYNCINGOBJECT VALUES (1, 'a')"_qs);
        }
        b.addFile(where::notesDomain, where::notesDb, path);
        tw::Manifest m(b.write());
        QVERIFY_THROWS_EXCEPTION(tw::SqliteError, tw::parseNotes(m));
    }
};

QTEST_GUILESS_MAIN(TestNotes)
#include "tst_notes.moc"
