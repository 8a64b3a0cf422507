/*
 * Checks the logic behind the photo pages without opening a window: filters and counts, month
 * headings, tile layout, moves in the viewer, the map link, export names and the thumbnail cache.
 * Tests on lists build their data with Library: add records, then call build for the items, which
 * go through monthGroups and on to GridGeometry. The other tests call one function or class
 * directly with plain values.
 */
#include "media/SafeFileName.h"
#include "photos/GridGeometry.h"
#include "photos/MapLink.h"
#include "photos/MonthGroups.h"
#include "photos/PhotoExportNames.h"
#include "photos/PhotoItems.h"
#include "photos/ThumbnailCache.h"
#include "photos/ViewerPosition.h"
#include "records/RecordWords.h"

#include <QUrlQuery>
#include <QtTest>

using namespace tw;
using namespace tw::photos;

namespace {

// Records live in a vector that is not resized afterwards, so items may point into it.
struct Library {
    std::vector<PhotoRecord> records;
    PhotoItems items;

    // month: yyyymm, or -1 for no date.
    void add(qint64 month, bool video = false, bool fav = false, bool present = true)
    {
        PhotoRecord r;
        r.filename = QStringLiteral("IMG_%1").arg(records.size());
        r.type = video ? words::video : words::photo;
        r.favorite = fav ? words::favorite : QString();
        // An empty path stands for a file that is not in the backup, which absentCount counts.
        r.path = present ? QStringLiteral("/b/%1").arg(records.size()) : QString();
        records.push_back(r);
        // Makes a yyyymmddhhmmss value at noon on the first of the month: 202401 becomes
        // 20240100000000 + 1120000 = 20240101120000. Undated records keep -1.
        civils.push_back(month < 0 ? -1 : month * 100000000 + 1120000);
    }
    // Call it after the last add: a further push_back may move the records and leave the pointers
    // dangling. It starts from an empty list, so calling it again gives fresh ones.
    const PhotoItems& build()
    {
        items.clear();
        for (size_t i = 0; i < records.size(); ++i)
            items.push_back({&records[i], civils[i]});
        return items;
    }
    std::vector<qint64> civils;
};

// Starts with a small letter on purpose: the headings are expected as "M202405" and "Unknown", so
// monthGroups has to capitalise them.
QString label(qint64 month)
{
    return month < 0 ? QStringLiteral("unknown") : QStringLiteral("m%1").arg(month);
}

}

class TestPhotoModel : public QObject {
    Q_OBJECT
private slots:
    void countsAreOverAllItemsWhateverTheFilter()
    {
        Library lib;
        // Records 0 to 2 are videos, record 5 is the favourite and record 9 has no file, hence 7
        // photos, 3 videos and 1 absent.
        for (int i = 0; i < 10; ++i)
            lib.add(202401, i < 3, i == 5, i != 9);
        const PhotoItems& items = lib.build();
        const PhotoCounts c = countsOf(items);
        QCOMPARE(c.all, 10);
        QCOMPARE(c.photos, 7);
        QCOMPARE(c.videos, 3);
        QCOMPARE(qint64(filtered(items, filters::video).size()), 3);
        QCOMPARE(qint64(filtered(items, filters::photo).size()), 7);
        QCOMPARE(qint64(filtered(items, filters::fav).size()), 1);
        QCOMPARE(qint64(filtered(items, filters::all).size()), 10);
        QCOMPARE(absentCount(items), 1);
        // The filter keeps the order.
        const PhotoItems photos = filtered(items, filters::photo);
        // Compares addresses, so the filtered items must point at the library's own records. The
        // first photo is record 3, after the three videos.
        QCOMPARE(photos.front().record, &lib.records[3]);
        QCOMPARE(photos.back().record, &lib.records[9]);
    }

    void groupsAreRunsInListOrder()
    {
        Library lib;
        lib.add(202405);
        lib.add(202405);
        lib.add(202404);
        lib.add(202405);
        lib.add(-1);
        lib.add(-1);
        int asked = 0;
        // 202405 comes back after 202404 and must open a group of its own, starting at item 3,
        // instead of joining the first one. The two undated items form the last run.
        const auto groups = monthGroups(lib.build(), [&](qint64 m) {
            ++asked;
            return label(m);
        });
        QCOMPARE(groups.size(), size_t(4));
        QCOMPARE(groups[0].heading, QStringLiteral("M202405"));
        QCOMPARE(groups[0].count, 2);
        QCOMPARE(groups[1].heading, QStringLiteral("M202404"));
        QCOMPARE(groups[2].heading, QStringLiteral("M202405"));
        QCOMPARE(groups[2].first, 3);
        QCOMPARE(groups[3].heading, QStringLiteral("Unknown"));
        QCOMPARE(groups[3].count, 2);
        QCOMPARE(asked, 4);  // once per run
    }

    void gridGeometryHitsEveryTileAndNothingBetween()
    {
        Library lib;
        for (int i = 0; i < 7; ++i)
            lib.add(202405);
        for (int i = 0; i < 3; ++i)
            lib.add(202404);
        const auto groups = monthGroups(lib.build(), label);
        // 620 px: 5 columns of (620 - 16) / 5 = 120 px; tiles never exceed 150.
        const GridGeometry g(groups, 620);
        QCOMPARE(g.columns(), 5);
        QCOMPARE(g.tile(), 120);
        QVERIFY(g.tile() <= GridGeometry::kMaxTile);
        for (qsizetype i = 0; i < 10; ++i) {
            const QRect r = g.tileRect(i);
            QCOMPARE(g.itemAt(r.center()), i);
            QCOMPARE(g.itemAt(r.topLeft()), i);
            // QRect's bottomRight is the last pixel inside the rectangle, so it still belongs to
            // the tile.
            QCOMPARE(g.itemAt(r.bottomRight()), i);
        }
        // The gap, the heading and the empty end of a row hit nothing.
        QCOMPARE(g.itemAt(g.tileRect(0).topRight() + QPoint(2, 0)), -1);
        QCOMPARE(g.itemAt(g.headingRect(1).center()), -1);
        // Item 6 is the second tile of the second row and the last of its group, so the place to
        // its right is empty.
        QCOMPARE(g.itemAt(g.tileRect(6).center() + QPoint(g.tile() + GridGeometry::kGap, 0)), -1);
        // The second group starts on a new line under its heading.
        QCOMPARE(g.tileRect(7).left(), 0);
        QVERIFY(g.tileRect(7).top() >= g.headingRect(1).bottom());
        // bottom() is the last row of pixels inside the tile; the + 1 turns it into the edge
        // below.
        QCOMPARE(g.height(), g.tileRect(9).bottom() + 1 + GridGeometry::kEndSpace);
        // A band gives the items it meets.
        const QRect second = g.tileRect(5);
        // The pair is the first item and one past the last: the second row holds items 5 and 6, so
        // (5, 7).
        QCOMPARE(g.itemsIn(second.top(), second.bottom()), (std::pair<qsizetype, qsizetype>(5, 7)));
        QCOMPARE(g.itemsIn(0, g.height()), (std::pair<qsizetype, qsizetype>(0, 10)));
    }

    void columnsKeepTilesAtMost150()
    {
        const std::vector<MonthGroup> one{{QStringLiteral("x"), 0, 100}};
        // The widths sit around the changes: 150 is one full tile, 304 is two with their gap (150
        // + 4 + 150), and 149, 151 and 305 lie just beside them.
        for (int width : {1, 149, 150, 151, 304, 305, 1000, 2000}) {
            const GridGeometry g(one, width);
            QVERIFY2(g.tile() <= GridGeometry::kMaxTile, qPrintable(QString::number(width)));
            QVERIFY(g.columns() * g.tile() + (g.columns() - 1) * GridGeometry::kGap <= std::max(width, 1));
        }
    }

    void viewerMovesStayInsideAndResetTheZoom()
    {
        ViewerPosition p(2, 3);
        QVERIFY(p.atLast());
        QVERIFY(!p.go(+1));
        p.zoomed();
        QVERIFY(!p.zoomReset());
        QVERIFY(!p.go(+1));
        QVERIFY(!p.zoomReset());  // no move, no reset
        // From index 2, a step of -5 stops at 0. It counts as a move, so it returns true and
        // resets the zoom.
        QVERIFY(p.go(-5));
        QCOMPARE(p.index(), 0);
        QVERIFY(p.zoomReset());
        QVERIFY(!p.go(-1));
        // A starting index past the end is brought back to the last of the three.
        QCOMPARE(ViewerPosition(9, 3).index(), 2);
    }

    void mapLinkHasTheQueryKeys()
    {
        // The position has a blank after its comma, which must be gone from the "ll" value.
        const QUrl url = mapLink(QStringLiteral("48.85660, 2.35220"));
        const QUrlQuery q(url);
        QCOMPARE(q.queryItemValue(QStringLiteral("ll")), QStringLiteral("48.85660,2.35220"));
        QCOMPARE(q.queryItemValue(QStringLiteral("q")), QStringLiteral("Photo"));
        QCOMPARE(url.scheme(), QStringLiteral("https"));
    }

    void exportNamesAreSafe_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folder");
        QTest::newRow("colon") << "Photos - Anne's iPhone: 2" << "Photos - Anne's iPhone- 2";
        // A run of separators, here two slashes and two backslashes, becomes a single dash.
        QTest::newRow("separator run") << "Photos - a//\\\\b" << "Photos - a-b";
        // These characters are replaced one by one, without merging: the five after the b give
        // five underscores.
        QTest::newRow("reserved") << "Photos - a<b>|?*\"" << "Photos - a_b_____";
        // The literal is split because a hex escape takes all the hex digits that follow: "\x01b"
        // would be one character, not a control character and a b.
        QTest::newRow("control") << QString("Photos - a\x01" "b") << "Photos - a_b";
        QTest::newRow("trailing dot") << "Photos - phone..." << "Photos - phone";
    }
    void exportNamesAreSafe()
    {
        QFETCH(QString, text);
        QFETCH(QString, folder);
        QCOMPARE(exportFolderName(text), folder);
    }

    void hostileFileNamesStayOneComponent_data()
    {
        // There is no expected name: the test checks rules that must hold for every result,
        // whatever replacement is chosen.
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../evil.jpg";
        QTest::newRow("deep") << "../../x/../../etc/passwd";
        QTest::newRow("absolute") << "/tmp/x.jpg";
        QTest::newRow("windows") << "C:\\Windows\\x.jpg";
        QTest::newRow("dots") << "..";
        QTest::newRow("device") << "CON.jpg";
        QTest::newRow("empty") << "";
    }
    void hostileFileNamesStayOneComponent()
    {
        QFETCH(QString, name);
        const QString safe = exportFileName(name);
        QVERIFY(!safe.isEmpty());
        QVERIFY(!safe.contains(u'/') && !safe.contains(u'\\') && !safe.contains(u':'));
        QVERIFY(safe != QLatin1String(".") && safe != QLatin1String(".."));
        QVERIFY(!safe.startsWith(u'.'));
        // Windows reserves CON as a device name even with an extension, so "CON.jpg" may not stay
        // as it is.
        QVERIFY(!safe.toUpper().startsWith(QLatin1String("CON.")));
        QCOMPARE(exportFileName(QStringLiteral("IMG_0001.JPG")), QStringLiteral("IMG_0001.JPG"));
    }

    void longNamesKeepTheirExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        const QString a80(80, u'a');
        QTest::newRow("jpg") << QString(100, u'a') + ".jpg" << a80 + ".jpg";
        QTest::newRow("upper case") << QString(81, u'a') + ".JPEG" << a80 + ".JPEG";
        // The cut at 80 characters would leave the blank at the end of the stem, so it goes too
        // and 79 remain.
        QTest::newRow("cut before a blank") << QString(79, u'a') + " " + QString(30, u'b') + ".heic" << QString(79, u'a') + ".heic";
        // Only the last extension is kept; ".x" belongs to the stem and is lost in the cut.
        QTest::newRow("several dots") << QString(90, u'a') + ".x.mov" << a80 + ".mov";
        QTest::newRow("no extension") << QString(100, u'a') << a80;
        QTest::newRow("short") << "IMG_0001.JPG" << "IMG_0001.JPG";
        // Cut between whole characters: an accent stays with its letter.
        const QString accented = QStringLiteral("e\u0301");
        // The letter and its accent are two QChars. 1 + 39 × 2 = 79 fits, while a fortieth pair
        // would end at 81, so it is dropped whole.
        QTest::newRow("accent across the cut") << u'a' + accented.repeated(50) + ".jpg" << u'a' + accented.repeated(39) + ".jpg";
        // Three bytes a character: the name is cut by its bytes, with room for " (n)" and the extension.
        const QString ext16 = QStringLiteral(".abcdefghijklmnop");
        const QString cjk(1, QChar(0x540D));
        // 76 × 3 = 228 bytes and 17 for the extension make 245; with " (2)" it is 249, within the
        // 255 checked below.
        QTest::newRow("100 CJK and 16 letters") << cjk.repeated(100) + ext16 << cjk.repeated(76) + ext16;
        // The letter with three accents takes 1 + 3 × 2 = 7 bytes after 225, which crosses the
        // cut, so the whole character goes.
        QTest::newRow("character across the byte cut") << cjk.repeated(75) + QStringLiteral("a\u0301\u0301\u0301") + ext16
                                                       << cjk.repeated(75) + ext16;
    }
    void longNamesKeepTheirExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        const QString once = exportFileName(name);
        QCOMPARE(once, safe);
        // Numbered apart, it still fits a folder entry, its stem the same.
        media::UniqueNames names;
        QCOMPARE(names.claim(QStringLiteral("/out"), once), once);
        const QString twice = names.claim(QStringLiteral("/out"), once);
        QCOMPARE(twice, media::baseOfName(once) + QStringLiteral(" (2)") + media::extensionOfName(once));
        // Measured in the bytes of the encoded name, as common file systems limit one entry to 255
        // bytes, not characters.
        QVERIFY(QFile::encodeName(twice).size() <= 255);
    }

    void cacheStaysWithinItsBytes()
    {
        const QImage tile(100, 100, QImage::Format_RGB32);  // 40,000 bytes
        // Room for two tiles, 80,000 bytes, but not for a third, which would make 120,000.
        ThumbnailCache cache(100000);
        cache.insert("a", tile);
        cache.insert("b", tile);
        // This find counts as a use. Without it, a would be the oldest entry and would make way
        // for c instead of b.
        QVERIFY(cache.find("a"));  // a is now the most recent
        cache.insert("c", tile);
        QCOMPARE(cache.size(), 2);
        QVERIFY(cache.contains("a"));
        QVERIFY(!cache.contains("b"));
        QVERIFY(cache.bytes() <= cache.maxBytes());
        // Many inserts in a row must leave the count and the byte total in step: two tiles, 80,000
        // bytes.
        for (int i = 0; i < 1000; ++i)
            cache.insert(QString::number(i), tile);
        QCOMPARE(cache.size(), 2);
        QCOMPARE(cache.bytes(), 80000);
    }
};

// No GUI application is started; QImage works without one, which QPixmap would not.
QTEST_GUILESS_MAIN(TestPhotoModel)
#include "tst_photo_model.moc"
