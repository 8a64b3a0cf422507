/*
 * Checks how tw::parsePhotos reads a photo library from a backup, along with the two helpers that
 * format position and dimensions. The helpers are tested on single values of several SQL types.
 * For whole libraries, the function library fills an asset table and adds the database to a
 * fixture backup, from which a Manifest is opened and parsed. Image files are added beforehand
 * where a record is expected to have a path.
 */
#include "parsers/PhotosExtractor.h"
#include "formats/AppleTime.h"
#include "backup/Manifest.h"
#include "support/CategoryFixturesBackup.h"

#include "formats/SqliteError.h"
#include <QtTest>

using namespace tw::test;

namespace {

// Rows: ZFILENAME, ZDIRECTORY, ZDATECREATED, ZKIND, ZWIDTH, ZHEIGHT, ZFAVORITE, ZLATITUDE, ZLONGITUDE.
QString library(FixtureBackup& b, const QString& table, const QList<QVariantList>& assets,
                const QString& ddl = {})
{
    const QString path = b.scratch(u"Photos.sqlite"_qs);
    {
        FixtureDb db(path);
        // A ddl passed by the caller replaces the standard schema, but the inserts below still use
        // the table argument, so the ddl has to create a table of that name with these nine
        // columns.
        db.exec(ddl.isEmpty() ? schema::photos(table) : ddl);
        for (const QVariantList& a : assets)
            db.run(u"INSERT INTO %1 (ZFILENAME, ZDIRECTORY, ZDATECREATED, ZKIND, ZWIDTH, ZHEIGHT, ZFAVORITE, ZLATITUDE, "
                   "ZLONGITUDE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_qs.arg(table),
                   a);
    }
    b.addFile(where::cameraRollDomain, where::photosDb, path);
    return b.write();
}

}

class TestPhotos : public QObject {
    Q_OBJECT
private slots:
    void geo_data()
    {
        QTest::addColumn<QVariant>("lat");
        QTest::addColumn<QVariant>("lon");
        QTest::addColumn<QString>("geo");
        QTest::newRow("position") << QVariant(48.8566) << QVariant(2.3522) << u"48.85660, 2.35220"_qs;
        // The value -180 stands for no location. It empties the result when only one coordinate
        // holds it, be it real, integer or text, as the rows below show.
        QTest::newRow("no location") << QVariant(-180.0) << QVariant(-180.0) << QString();
        QTest::newRow("longitude only missing") << QVariant(10.0) << QVariant(-180) << QString();
        // Zero is a valid coordinate, so a missing one has to be told by its type and not by a
        // zero value.
        QTest::newRow("zero is a position") << QVariant(0.0) << QVariant(0) << u"0.00000, 0.00000"_qs;
        QTest::newRow("missing") << QVariant() << QVariant(2.0) << QString();
        QTest::newRow("texts") << QVariant(u"45.5"_qs) << QVariant(u"-73.56"_qs) << u"45.50000, -73.56000"_qs;
        QTest::newRow("text -180") << QVariant(u"-180"_qs) << QVariant(u"1"_qs) << QString();
        // Empty text counts as missing, whereas the unparsable text in the next row counts as 0
        // and still gives a position.
        QTest::newRow("empty text") << QVariant(u"1"_qs) << QVariant(u""_qs) << QString();
        QTest::newRow("unparsable text counts as 0") << QVariant(u"north"_qs) << QVariant(3.25) << u"0.00000, 3.25000"_qs;
    }
    void geo()
    {
        QFETCH(QVariant, lat);
        QFETCH(QVariant, lon);
        QFETCH(QString, geo);
        QCOMPARE(tw::photoGeo(sqlValueOf(lat), sqlValueOf(lon)), geo);
    }

    void dimensions_data()
    {
        QTest::addColumn<QVariant>("width");
        QTest::addColumn<QVariant>("height");
        QTest::addColumn<QString>("text");
        QTest::newRow("integers") << QVariant(4032) << QVariant(3024) << u"4032×3024"_qs;
        QTest::newRow("zero width") << QVariant(0) << QVariant(3024) << QString();
        // A real 0.0 is zero just as the integer is, and one zero side is enough to leave the text
        // empty.
        QTest::newRow("zero height") << QVariant(4032) << QVariant(0.0) << QString();
        QTest::newRow("missing height") << QVariant(4032) << QVariant() << QString();
        // The number is not rounded or reformatted: a real 4032.0 keeps its decimal in the result.
        QTest::newRow("real keeps its text form") << QVariant(4032.0) << QVariant(3024) << u"4032.0×3024"_qs;
        QTest::newRow("empty text") << QVariant(u""_qs) << QVariant(3024) << QString();
    }
    void dimensions()
    {
        QFETCH(QVariant, width);
        QFETCH(QVariant, height);
        QFETCH(QString, text);
        QCOMPARE(tw::photoDimensions(sqlValueOf(width), sqlValueOf(height)), text);
    }

    void cameraRoll()
    {
        FixtureBackup b;
        const QVariant none;
        const QString dcim = u"DCIM/100APPLE"_qs;
        b.add(FixtureFile{where::cameraRollDomain, u"Media/DCIM/100APPLE/IMG_0001.HEIC"_qs, "heic"});
        // The name is stored in lower case while the asset row below says IMG_0003.MOV, so the
        // lookup must miss it.
        b.add(FixtureFile{where::cameraRollDomain, u"Media/DCIM/100APPLE/img_0003.mov"_qs, "mov"});
        // Outside DCIM: not a camera-roll file.
        b.add(FixtureFile{where::cameraRollDomain, u"Media/IMG_0004.PNG"_qs, "png"});
        // The dates set the expected order, latest first. The row with a blank file name has the
        // latest date of all, so if it were not skipped it would take index 0 from the HEIC file.
        // NOEXT has no date and comes last.
        tw::Manifest m(library(b, u"ZASSET"_qs,
                               {{u" IMG_0001.HEIC "_qs, dcim, 700000300.0, 0, 4032, 3024, 1, 48.8566, 2.3522},
                                {u"IMG_0002.JPG"_qs, dcim, 700000200.0, none, 3024, 4032, 0, -180.0, -180.0},
                                {u"IMG_0003.MOV"_qs, u" DCIM/100APPLE "_qs, 700000100.0, 1, 1920, 1080, none, none, none},
                                {u"IMG_0004.PNG"_qs, none, 700000050.0, 0, 0, 0, 0, none, none},
                                {u"   "_qs, dcim, 700000400.0, 0, 1, 1, 0, none, none},
                                {u"NOEXT"_qs, dcim, none, 0, 1, 1, 0, none, none}}));
        const auto records = tw::parsePhotos(m);
        // Six rows go in and five come out, since a blank file name makes no record.
        QCOMPARE(records.size(), size_t(5));
        const tw::PhotoRecord& heic = records[0];
        QCOMPARE(heic.datetime, tw::appleTime(700000300.0));
        QCOMPARE(heic.filename, u"IMG_0001.HEIC"_qs);
        // The name is trimmed and joined to its directory under Media/ before the lookup; with the
        // blanks kept, no file would match.
        QCOMPARE(heic.path, *m.filePath(where::cameraRollDomain, u"Media/DCIM/100APPLE/IMG_0001.HEIC"_qs));
        QCOMPARE(heic.ext, u"heic"_qs);
        QCOMPARE(heic.type, u"Photo"_qs);
        QCOMPARE(heic.dimensions, u"4032×3024"_qs);
        QCOMPARE(heic.favorite, u"★"_qs);
        QCOMPARE(heic.geo, u"48.85660, 2.35220"_qs);

        QCOMPARE(records[1].filename, u"IMG_0002.JPG"_qs);
        QCOMPARE(records[1].path, QString()); // not backed up
        // This row has a null kind, which counts as a photo.
        QCOMPARE(records[1].type, u"Photo"_qs);
        QCOMPARE(records[1].favorite, QString());
        QCOMPARE(records[1].geo, QString());

        QCOMPARE(records[2].type, u"Vidéo"_qs);
        QCOMPARE(records[2].path, QString()); // the index is case-sensitive
        // A file of this name does exist directly under Media/, but the row has no directory and
        // the path stays empty.
        QCOMPARE(records[3].path, QString());
        // The row stores 0 for both sides, which gives no text instead of 0×0.
        QCOMPARE(records[3].dimensions, QString());
        QCOMPARE(records[4].filename, u"NOEXT"_qs);
        QCOMPARE(records[4].ext, QString());
        QCOMPARE(records[4].datetime, QString());
    }

    // A REAL column holding 1.0 is the integer 1, as for every other category.
    void integralRealKind()
    {
        FixtureBackup b;
        const QVariant none;
        const QString dcim = u"DCIM/100APPLE"_qs;
        // In an INTEGER column SQLite would turn 1.0 into the integer 1 on insert, and the case
        // under test would vanish. The replacement relies on the schema spelling the column
        // exactly this way.
        const QString realKind = schema::photos().replace(u"ZKIND INTEGER"_qs, u"ZKIND REAL"_qs);
        // The dates 3.0 and 2.0 fix the order of the two records. The kind 1.5 must not be cut
        // down to 1, so B.JPG stays a photo.
        tw::Manifest m(library(b, u"ZASSET"_qs, {{u"A.MOV"_qs, dcim, 3.0, 1.0, 1, 1, 0, none, none},
                                                 {u"B.JPG"_qs, dcim, 2.0, 1.5, 1, 1, 0, none, none}},
                               realKind));
        const auto records = tw::parsePhotos(m);
        QCOMPARE(records.size(), size_t(2));
        QCOMPARE(records[0].type, u"Vidéo"_qs);
        QCOMPARE(records[1].type, u"Photo"_qs);
    }

    void olderLibraryTable()
    {
        FixtureBackup b;
        const QVariant none;
        // The same columns under the table name ZGENERICASSET must be found without the caller
        // naming the table.
        tw::Manifest m(library(b, u"ZGENERICASSET"_qs, {{u"IMG_0001.JPG"_qs, u"DCIM/100APPLE"_qs, 500000000.0, 0, 1, 1,
                                                         0, none, none}}));
        const auto records = tw::parsePhotos(m);
        QCOMPARE(records.size(), size_t(1));
        QCOMPARE(records[0].filename, u"IMG_0001.JPG"_qs);
    }

    void noAssetTable()
    {
        FixtureBackup b;
        const QString path = b.scratch(u"Photos.sqlite"_qs);
        // The temporary FixtureDb is destroyed at the end of this statement, before the file is
        // added to the backup.
        FixtureDb(path).exec(u"CREATE TABLE ZMOMENT (Z_PK INTEGER PRIMARY KEY)"_qs);
        b.addFile(where::cameraRollDomain, where::photosDb, path);
        tw::Manifest m(b.write());
        // A library with neither asset table is an error, so that it cannot be taken for a library
        // without photos.
        QVERIFY_THROWS_EXCEPTION(tw::SqliteError, tw::parsePhotos(m));
    }
};

QTEST_GUILESS_MAIN(TestPhotos)
#include "tst_photos.moc"
