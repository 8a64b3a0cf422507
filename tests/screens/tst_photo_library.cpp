/*
 * Exercises the photo library as a part of a real report screen: filters, selection, grid, viewer,
 * thumbnails and exports. Most tests call open(), which builds a surface with overlay and snack
 * bar hosts, loads a canned result into a ReportScreen and switches it to the photos category,
 * where the page is created. Export tests install scripted file dialogs first, click, wait for the
 * snack bar's text and then compare the files on disk. The surface owns the whole widget tree, so
 * the raw pointers beside it hold only until cleanup() or the next makeSurface().
 */
#include "l10n/Catalog.h"
#include "theme/Theme.h"
#include "media/MediaFiles.h"
#include "photos/PhotoThumbnails.h"
#include "services/ProcessServices.h"
#include "platform/WindowPlacement.h"
#include "records/RecordWords.h"
#include "screens/ReportScreen.h"
#include "widgets/MediaExportDialog.h"
#include "screens/photos/PhotoGridView.h"
#include "screens/photos/PhotoLibraryPage.h"
#include "screens/photos/PhotoLibraryWiring.h"
#include "screens/photos/PhotoViewer.h"
#include "screens/photos/ZoomCanvas.h"
#include "support/BackupSample.h"
#include "support/FakeFfmpeg.h"
#include "support/FakeFileDialogs.h"
#include "support/FileSizeLimit.h"
#include "support/KeyboardWalk.h"
#include "support/LargeJpeg.h"
#include "support/MediaTestKit.h"
#include "support/ReportLoaderDouble.h"
#include "support/SmallTmpfs.h"
#include "widgets/ElidedLabel.h"
#include "widgets/FileDialogs.h"
#include "widgets/KeyboardFocus.h"
#include "widgets/Notice.h"
#include "widgets/Overlay.h"
#include "widgets/OverlayHost.h"
#include "widgets/SnackBarHost.h"

#include <QApplication>
#include <QBuffer>
#include <QDirIterator>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tw;
using namespace tw::photos;

namespace {

using FakeDialogs = test::FakeFileDialogs;

ReportLoader loaderOf(BackupResult result)
{
    // Held in a shared pointer so that the loader's function can be copied cheaply; each load gets
    // its own copy of the result and leaves this one intact.
    auto shared = std::make_shared<BackupResult>(std::move(result));
    return test::loaderOf([shared] { return *shared; });
}

// Builds a record without touching the disk. An empty path stands for an item that is listed but
// not in the backup. The kind comes from the flag and not from the name, so IMG_0.JPG can be a
// video.
PhotoRecord photo(const QString& when, const QString& name, const QString& path, bool video = false, bool fav = false)
{
    PhotoRecord r;
    r.datetime = when;
    r.filename = name;
    r.path = path;
    // Takes what follows the last dot: "IMG_1.JPG" gives "jpg".
    r.ext = name.section(u'.', -1).toLower();
    r.type = video ? words::video : words::photo;
    r.favorite = fav ? words::favorite : QString();
    // The same text for every record, whatever its file holds; the viewer test looks for it in the
    // info line.
    r.dimensions = QStringLiteral("4032×3024");
    return r;
}

using test::filesUnder;

QByteArray jpegOf(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The image writer needs a device that is already open for writing.
    buffer.open(QIODevice::WriteOnly);
    // JPEG is lossy, so the tests compare the colours that come back with thresholds and not for
    // equality.
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The colour at the middle of a picture.
QColor middleOf(const QImage* image)
{
    // Without an image the colour is invalid, which the callers' isValid() checks turn down, so
    // waiting for a thumbnail can poll this from the start.
    return image ? image->pixelColor(image->width() / 2, image->height() / 2) : QColor();
}

}

// Counts the paint events a widget gets.
struct PaintCount : QObject {
    int count = 0;
    // Qt drops the filter when this object is destroyed, so a counter on the stack may go before
    // the widget it watches.
    explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The comparison adds 1 for a paint event and 0 for any other.
        count += e->type() == QEvent::Paint;
        // Returning false lets the event go on to the widget, which still paints itself.
        return false;
    }
};

class TestPhotoLibrary : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    // Owns the hosts and the screen below, directly or through each other; the pointers that
    // follow do not own anything.
    std::unique_ptr<QWidget> _surface;
    OverlayHost* _overlays = nullptr;
    SnackBarHost* _snacks = nullptr;
    ReportScreen* _screen = nullptr;
    // Never set back, so each file written by file() has a name of its own for the whole run and
    // no test overwrites another's.
    int _files = 0;

    // Tells cleanup() that the services were started by useFfmpeg() since the last time and have
    // to go back to running without ffmpeg.
    bool _ffmpegUsed = false;

    // The services as the program starts them, in English, with that ffmpeg.
    void useFfmpeg(FfmpegChoice choice)
    {
        _ffmpegUsed = true;
        ProcessServices::reset({.ffmpeg = std::move(choice)});
        // Set after the services are reset, so that the English texts compared below hold whatever
        // the reset does.
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
    }

    QString file(const QByteArray& bytes)
    {
        // The counter goes up before use, so the names start at backup/f1.
        const QString path = _dir.filePath(QStringLiteral("backup/f%1").arg(++_files));
        test::writeBytes(path, bytes);
        return path;
    }

    void makeSurface()
    {
        _surface = std::make_unique<QWidget>();
        _surface->resize(1100, 760);
        _overlays = new OverlayHost(_surface.get());
        // The snack bar host is built on the overlay host, which therefore has to come first.
        _snacks = new SnackBarHost(_overlays);
    }

    // Loads the records and then enters the photos category. The page belongs to that category, so
    // it can be looked up only after the update.
    PhotoLibraryPage* open(std::vector<PhotoRecord> photos, const QString& device = QStringLiteral("iPhone"))
    {
        load(std::move(photos), device);
        _screen->update([](ReportScreenState& s) { s.setCategory(Category::Photos); });
        return page();
    }

    void load(std::vector<PhotoRecord> photos, const QString& device)
    {
        makeSurface();
        BackupResult r;
        r.photos = std::move(photos);
        _screen = new ReportScreen(QStringLiteral("/backup"), device, [] {}, loaderOf(std::move(r)), _surface.get());
        // Attached before the result arrives and before the category is chosen, so that the screen
        // can make the library page when it is asked for it.
        attachPhotoLibrary(*_screen);
        _screen->resize(1100, 760);
        _surface->show();
        // Counts only signals sent from here on, so the load has to end in the event loop that the
        // next line runs.
        QSignalSpy loaded(_screen, &ReportScreen::loaded);
        QTRY_VERIFY(!loaded.isEmpty());
    }

    // Searched anew at each call, since leaving the category destroys the page and coming back
    // makes another. The result is null while no library is there.
    PhotoLibraryPage* page() const { return _screen->findChild<PhotoLibraryPage*>(); }

    // Ten records in one month, newest first, from 20 May for index 0 down to 11 May for index 9.
    // Indexes 0 to 2 are videos, 3 and 7 have no file (i % 4 == 3), and 9 is the favourite. The
    // counts in the tests below rest on this layout.
    std::vector<PhotoRecord> tenWithThreeVideos()
    {
        std::vector<PhotoRecord> out;
        for (int i = 0; i < 10; ++i)
            out.push_back(photo(QStringLiteral("2024-05-%1 10:00:00").arg(20 - i, 2, 10, QLatin1Char('0')),
                                QStringLiteral("IMG_%1.JPG").arg(i), i % 4 == 3 ? QString() : file("x"), i < 3, i == 9));
        return out;
    }

    QString pickedFolder()
    {
        // The random part gives each export a folder of its own, so the listings compared
        // afterwards hold only that export's files.
        const QString folder = _dir.filePath(QStringLiteral("out-%1").arg(QRandomGenerator::global()->generate()));
        QDir().mkpath(folder);
        return folder;
    }

private slots:
    void initTestCase() { useFfmpeg(FfmpegChoice::none()); }

    void cleanup()
    {
        // Deletes the screen with the rest of the tree; the pointer to it is cleared right after.
        _surface.reset();
        _screen = nullptr;
        if (_ffmpegUsed) {
            useFfmpeg(FfmpegChoice::none());
            // Has to follow the call above, since useFfmpeg() itself sets the flag to true. In the
            // other order the services would be reset after every test.
            _ffmpegUsed = false;
        }
    }

    void chipsCountEveryItemWhateverTheFilter()
    {
        PhotoLibraryPage* p = open(tenWithThreeVideos());
        QVERIFY(p);
        // The same three texts are expected under each filter: 10 records, 3 of them videos, leave
        // 7 photos, the absent ones included.
        for (const QString& f : {filters::all, filters::photo, filters::video, filters::fav}) {
            p->chooseFilter(f);
            QCOMPARE(p->chip(filters::all)->text(), QStringLiteral("All 10"));
            QCOMPARE(p->chip(filters::photo)->text(), QStringLiteral("Photos 7"));
            QCOMPARE(p->chip(filters::video)->text(), QStringLiteral("Videos 3"));
        }
        p->chooseFilter(filters::video);
        QCOMPARE(p->shown().size(), size_t(3));
        // Under a filter the button names the number it would export. The three videos all have
        // files, so it equals the number shown.
        QCOMPARE(p->exportButton()->text(), QStringLiteral("Export these 3"));
        p->chooseFilter(filters::all);
        QCOMPARE(p->exportButton()->text(), QStringLiteral("Export all"));
        // Records 3 and 7 are not in the backup.
        QVERIFY(p->missingNotice()->isVisibleTo(p));
        QVERIFY(p->missingNotice()->textLabel()->text().startsWith(QStringLiteral("2 items aren't")));
    }

    void selectAllTakesThePresentShownRecords()
    {
        PhotoLibraryPage* p = open(tenWithThreeVideos());
        p->chooseFilter(filters::photo);
        p->startSelecting();
        QVERIFY(p->selectAllButton()->isVisibleTo(p));
        QVERIFY(!p->selectButton()->isVisibleTo(p));
        // Nothing is selected yet, so there is nothing to export.
        QVERIFY(!p->exportSelectedButton()->isEnabled());
        p->selectAll();
        // Photos are 3..9; 3 and 7 are absent.
        QCOMPARE(p->state().selection.size(), 5);
        QCOMPARE(p->exportSelectedButton()->text(), QStringLiteral("Export (5)"));
        // An absent record cannot be toggled; a present one can.
        const qsizetype absent = 0;  // record 3 is first among the photos
        QVERIFY(p->shown()[absent].record->path.isEmpty());
        p->clickTile(absent);
        QCOMPARE(p->state().selection.size(), 5);
        // Index 1 among the photos is record 4, which select all had marked, so the click takes it
        // out and 5 becomes 4.
        p->clickTile(1);
        QCOMPARE(p->state().selection.size(), 4);
        p->cancelSelecting();
        QVERIFY(p->state().selection.isEmpty());
        QVERIFY(!p->state().selecting);
    }

    void onlyAbsentRecordsDisableTheExport()
    {
        std::vector<PhotoRecord> all{photo("2024-01-01 10:00:00", "a.jpg", {}), photo("2024-01-02 10:00:00", "b.jpg", {})};
        PhotoLibraryPage* p = open(std::move(all));
        QVERIFY(!p->exportButton()->isEnabled());
        // Selecting depends on there being items to show, while exporting depends on files being
        // present. The empty video filter further down therefore turns both off.
        QVERIFY(p->selectButton()->isEnabled());
        QVERIFY(p->missingNotice()->textLabel()->text().startsWith(QStringLiteral("2 items")));
        p->chooseFilter(filters::video);
        QVERIFY(p->emptyLabel()->isVisibleTo(p));
        QCOMPARE(p->emptyLabel()->text(), QStringLiteral("No items."));
        QVERIFY(!p->exportButton()->isEnabled());
        QVERIFY(!p->selectButton()->isEnabled());
    }

    void stateStaysWithNewItemsAndGoesWithTheCategory()
    {
        PhotoLibraryPage* p = open(tenWithThreeVideos());
        p->chooseFilter(filters::video);
        p->startSelecting();
        p->selectAll();
        QCOMPARE(p->state().selection.size(), 3);
        // Matches IMG_1.JPG alone among IMG_0 to IMG_9, and regardless of case. That record is a
        // video, so the active filter does not hide it.
        _screen->update([](ReportScreenState& s) { s.typeQuery(QStringLiteral("img_1")); });
        // The same object is expected: new items are handed to the existing page, which is how its
        // filter and selection survive.
        QCOMPARE(page(), p);
        QCOMPARE(p->items().size(), size_t(1));
        QCOMPARE(p->state().filter, filters::video);
        // The selection keeps records that are no longer shown.
        QCOMPARE(p->state().selection.size(), 3);
        _screen->update([](ReportScreenState& s) { s.setCategory(Category::Calls); });
        _screen->update([](ReportScreenState& s) { s.setCategory(Category::Photos); });
        // Carries out pending deleteLater() calls, so that the lookup below cannot find the old
        // page still waiting for its deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PhotoLibraryPage* again = page();
        QVERIFY(again);
        QCOMPARE(again->state().filter, filters::all);
        QVERIFY(again->state().selection.isEmpty());
    }

    void monthHeadingsAreRunsWithCounts()
    {
        std::vector<PhotoRecord> all{photo("2024-05-02 10:00:00", "a.jpg", file("a")), photo("2024-05-01 10:00:00", "b.jpg", file("b")),
                                     photo("2024-04-30 23:00:00", "c.jpg", file("c")), photo("", "d.jpg", file("d"))};
        PhotoLibraryPage* p = open(std::move(all));
        const PhotoGridView* g = p->grid();
        // Four records make three groups: two in May, one in April, and the one with an empty date
        // under a heading of its own.
        QCOMPARE(g->groups().size(), size_t(3));
        QCOMPARE(g->headingText(0), QStringLiteral("May 2024 · 2"));
        QCOMPARE(g->headingText(1), QStringLiteral("April 2024 · 1"));
        QCOMPARE(g->headingText(2), QStringLiteral("Unknown date · 1"));
    }

    void aFilterShowsItsItemsOnly()
    {
        std::vector<PhotoRecord> all;
        // The month is 5 - i / 4, which puts 0 to 3 in May, 4 to 7 in April and 8 in March. Videos
        // are 0, 3 and 6, so the filter leaves two in May, one in April and no March heading.
        // Record 4 is absent and 1 and 5 are favourites, which must not affect the result.
        for (int i = 0; i < 9; ++i)
            all.push_back(photo(QStringLiteral("2024-0%1-10 10:00:00").arg(5 - i / 4), QStringLiteral("IMG_%1.MOV").arg(i),
                                i == 4 ? QString() : file("x"), i % 3 == 0, i % 4 == 1));
        PhotoLibraryPage* p = open(std::move(all));
        p->chooseFilter(filters::video);
        QCOMPARE(p->shown().size(), size_t(3));
        for (const PhotoItem& i : p->shown())
            QVERIFY(isVideo(*i.record));
        QCOMPARE(p->grid()->headingText(0), QStringLiteral("May 2024 · 2"));
        QCOMPARE(p->grid()->headingText(1), QStringLiteral("April 2024 · 1"));
        // Kept for looking at.
        for (bool dark : {false, true}) {
            Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
            // Twice the size with a pixel ratio of 2 gives a sharp picture with the same layout.
            QImage image(_screen->size() * 2, QImage::Format_ARGB32);
            image.setDevicePixelRatio(2);
            image.fill(Theme::instance().colors().background);
            _screen->render(&image);
            image.save(QDir(QStringLiteral(TW_BINARY_DIR)).filePath(dark ? "tests/photos-filter-dark.png" : "tests/photos-filter.png"));
        }
        // The theme is shared by the whole process, so the light one is put back for the tests
        // that follow.
        Theme::instance().apply(Brightness::Light);
    }

    // The filter chips, the grid's tiles and the viewer's buttons by keyboard, each with its mark.
    void gridAndViewerByKeyboard_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void gridAndViewerByKeyboard()
    {
        QFETCH(bool, dark);
        trackKeyboardFocus();
        Theme::instance().apply(dark ? Brightness::Dark : Brightness::Light);
        std::vector<PhotoRecord> all = tenWithThreeVideos();
        // A real picture, so that the viewer zooms.
        const QString picture = _dir.filePath(QStringLiteral("backup/picture.png"));
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture));
        // Record 4 is a photo with a file, and the test reaches it with four steps to the right.
        // The other files hold only the letter x, which does not decode, so zooming could not be
        // tried on them.
        all[4].path = picture;
        all[4].ext = QStringLiteral("png");
        PhotoLibraryPage* p = open(std::move(all));
        _surface->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_surface.get()));
        QTest::keyClick(_surface.get(), Qt::Key_Shift);  // the keyboard in use

        for (const QString& f : {QStringLiteral("all"), QStringLiteral("photo")}) {
            QPushButton* chip = p->chip(f);
            QVERIFY(chip->focusPolicy() & Qt::TabFocus);
            // The look without focus is taken first; the focus mark is then whatever differs, and
            // more than 20 changed pixels count as visible.
            const QImage before = test::look(chip);
            chip->setFocus(Qt::TabFocusReason);
            QVERIFY(test::markPixels(before, test::look(chip)) > 20);
        }

        auto* grid = p->findChild<PhotoGridView*>();
        QVERIFY(grid);
        // Walks the real Tab order from here: select button, export button, grid. Entering the
        // grid must make its first tile current.
        p->selectButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(p->selectButton(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), p->exportButton());
        QTest::keyClick(p->exportButton(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
        QCOMPARE(grid->currentTile(), 0);
        // Compared the other way round from the chips: the ring is captured while the grid has the
        // focus, then the focus leaves and the plain look is taken.
        const QImage ringed = test::look(grid);
        p->exportButton()->setFocus(Qt::TabFocusReason);
        QVERIFY(test::markPixels(test::look(grid), ringed) > 20);
        grid->setFocus(Qt::TabFocusReason);

        const int columns = grid->geometry().columns();
        // Keeps the arrow checks meaningful with ten tiles in one group: Right stays in the first
        // row, and Down from tile 1 lands on 1 + columns, which is 9 at the most and so still
        // exists.
        QVERIFY(columns > 1 && columns < 9);
        QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(grid->currentTile(), 1);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->currentTile(), 1 + columns);
        // Up returns to tile 1 and the first Left goes to 0; the second Left must stay at 0
        // instead of wrapping round.
        QTest::keyClick(grid, Qt::Key_Up);
        QTest::keyClick(grid, Qt::Key_Left);
        QTest::keyClick(grid, Qt::Key_Left);
        QCOMPARE(grid->currentTile(), 0);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(grid, Qt::Key_Right);
        QTest::keyClick(grid, Qt::Key_Return);
        PhotoViewer* v = p->viewer();
        QVERIFY(v);
        QCOMPARE(v->position().index(), 4);

        // The viewer's buttons are Tab stops with a white ring; +, - and 0 zoom.
        QVERIFY(v->hasFocus());
        // Tab goes round its buttons and never back to the viewer itself, which shows no mark.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != v);
        }
        // Starts the walk from the viewer itself, so that the stops collected are those of its own
        // Tab chain.
        v->setFocus(Qt::OtherFocusReason);
        const QList<QWidget*> stops = test::tabWalk();
        for (QWidget* b : {static_cast<QWidget*>(v->openButton()), static_cast<QWidget*>(v->saveButton()),
                           static_cast<QWidget*>(v->closeButton()), static_cast<QWidget*>(v->previousButton()),
                           static_cast<QWidget*>(v->nextButton())}) {
            QVERIFY(stops.contains(b));
            b->setFocus(Qt::TabFocusReason);
            const QImage focused = test::look(b);
            // Moves the focus off the button to get its plain look, the counterpart to the one
            // just captured.
            v->setFocus(Qt::TabFocusReason);
            QVERIFY(test::markPixels(test::look(b), focused) > 20);
        }
        // Decoding takes time, and the zoom checks need an image to act on.
        QTRY_VERIFY(v->canvas()->hasImage());
        v->openButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(v->openButton(), Qt::Key_Plus);
        // m11 is the horizontal scale of the transform, so one press has to enlarge by more than a
        // tenth.
        QVERIFY(v->canvas()->zoom().m11() > 1.1);
        QTest::keyClick(v->openButton(), Qt::Key_Minus);
        QVERIFY(v->canvas()->zoom().isIdentity());
        // Two steps in and then a single 0 tell a reset from a mere step back.
        QTest::keyClick(v->openButton(), Qt::Key_Plus);
        QTest::keyClick(v->openButton(), Qt::Key_Plus);
        QTest::keyClick(v->openButton(), Qt::Key_0);
        QVERIFY(v->canvas()->zoom().isIdentity());
        // The arrows still step through the photos from a focused button.
        QTest::keyClick(v->openButton(), Qt::Key_Right);
        QCOMPARE(v->position().index(), 5);
        // Closed: the focus is back on the grid.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The viewer may be destroyed only later in the event loop, hence the wait.
        QTRY_VERIFY(!p->viewer());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));

        // In selection mode Space marks the tile.
        p->selectButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(p->selectButton(), Qt::Key_Return);
        QVERIFY(p->state().selecting);
        grid->setFocus(Qt::TabFocusReason);
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(p->state().selection.size(), 1);
        // The selection holds pointers to records and not tile numbers, so the tile number is
        // first turned into its record through the list shown.
        QVERIFY(p->state().selection.contains(p->shown()[size_t(grid->currentTile())].record));
        QVERIFY(!p->viewer());
        // A second Space on the same tile takes the mark away again.
        QTest::keyClick(grid, Qt::Key_Space);
        QVERIFY(p->state().selection.isEmpty());
        Theme::instance().apply(Brightness::Light);
    }

    // After a click on a tile, the keys move a current tile that shows its ring, so Space marks the
    // tile the person sees; Escape leaves selection mode as Cancel does.
    void selectionModeByKeysAfterAClick()
    {
        trackKeyboardFocus();
        PhotoLibraryPage* p = open(tenWithThreeVideos());
        _surface->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_surface.get()));
        QTest::mouseClick(p->selectButton(), Qt::LeftButton);
        QVERIFY(p->state().selecting);
        PhotoGridView* grid = p->grid();
        // The tile's rectangle is in viewport coordinates, so the click goes to the viewport.
        // Being in selection mode, it marks the tile instead of opening the viewer.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->tileRectInView(0).center());
        QCOMPARE(p->state().selection.size(), 1);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
        // Taken after the click and before any key, so the difference further down is the ring
        // that the first arrow brings.
        const QImage clicked = test::look(grid);
        QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(grid->currentTile(), 1);
        QVERIFY(hasKeyboardFocus(grid));
        QVERIFY(test::markPixels(clicked, test::look(grid)) > 20);
        // A click beside the grid takes the ring off the screen too: the tiles are painted again.
        PaintCount paints(grid->viewport());
        QTest::mouseClick(p->missingNotice(), Qt::LeftButton);
        QVERIFY(!hasKeyboardFocus(grid));
        QTRY_VERIFY(paints.count > 0);
        // Coming back by Tab keeps the current tile at 1, so Space adds a second record to the one
        // clicked. Had the current tile gone back to 0, Space would have cleared the mark and left
        // none.
        grid->setFocus(Qt::TabFocusReason);
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(p->state().selection.size(), 2);
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(!p->state().selecting);
        QVERIFY(p->state().selection.isEmpty());
        QVERIFY(p->selectButton()->isVisible());
        // Out of selection mode Escape is left to the explorer.
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(!p->state().selecting);
    }

    // A photo that cannot be opened (its file gone meanwhile) says so on the snack bar.
    void aPhotoThatCannotBeOpenedIsTold()
    {
        PhotoLibraryPage* p = open(tenWithThreeVideos());
        p->openViewer(p->shown(), 0);
        PhotoViewer* v = p->viewer();
        QVERIFY(v);
        // Removed only after the viewer has opened, so the record still has its path and the Open
        // button is still offered; the failure appears at the moment of opening.
        QVERIFY(QFile::remove(p->shown()[0].record->path));
        v->openButton()->click();
        // Compared with the catalog's own text, so a new wording does not break the test.
        QTRY_COMPARE(_snacks->currentText(), l10n::tr().reportFileFailed());
    }

    void viewerMovesWithTheKeysAndResetsTheZoom()
    {
        std::vector<PhotoRecord> all;
        // More than a thousand records, so that the total needs a thousands separator. Only the
        // last one, index 1233, has no file.
        for (int i = 0; i < 1234; ++i)
            all.push_back(photo("2024-05-02 10:00:00", QStringLiteral("IMG_%1.JPG").arg(i), i == 1233 ? QString() : file("p")));
        all[1232].geo = QStringLiteral("48.85660, 2.35220");
        PhotoLibraryPage* p = open(std::move(all));
        p->openViewer(p->shown(), 1233);
        PhotoViewer* v = p->viewer();
        QVERIFY(v);
        // The position is written plainly and the total is grouped; the position counts from 1, so
        // index 1233 reads 1234.
        QVERIFY(v->infoText().endsWith(QStringLiteral("1234 / 1,234")));
        QVERIFY(v->infoText().contains(QStringLiteral("4032×3024")));
        // The last record is absent: no Open or Save, the cloud message.
        QVERIFY(!v->openButton()->isVisibleTo(v));
        QVERIFY(!v->saveButton()->isVisibleTo(v));
        QCOMPARE(v->canvas()->message(), l10n::tr().photosNotInBackup());
        QVERIFY(!v->nextButton()->isEnabled());
        // At the last record the key does nothing: the index neither passes the end nor wraps to
        // 0.
        QTest::keyClick(v, Qt::Key_Right);
        QCOMPARE(v->position().index(), 1233);
        QTest::keyClick(v, Qt::Key_Left);
        QCOMPARE(v->position().index(), 1232);
        QVERIFY(v->placeButton()->isVisibleTo(v));
        QVERIFY(v->openButton()->isVisibleTo(v));
        // The zoom is changed first and checked, so that the identity found after the move is a
        // real reset.
        v->canvas()->zoomBy(2, QPointF(10, 10));
        QVERIFY(!v->canvas()->zoom().isIdentity());
        QTest::keyClick(v, Qt::Key_Left);
        QVERIFY(v->canvas()->zoom().isIdentity());
        QVERIFY(v->position().zoomReset());
        QTest::keyClick(v, Qt::Key_Escape);
        QTRY_VERIFY(!p->viewer());
    }

    // At the window's narrowest, a long name in the viewer's title ends in an ellipsis and leaves
    // every button of the bar inside the window.
    void aLongNameInTheViewersTitleIsElided()
    {
        // The name is 174 characters long, 20 before the x's, 150 of them and 4 for the extension,
        // which is more than the narrowest title bar can show.
        const QString name = QStringLiteral("IMG_20240502_101500_") + QString(150, u'x') + QStringLiteral(".JPG");
        std::vector<PhotoRecord> one{photo("2024-05-02 10:00:00", name, file("p"))};
        one[0].geo = QStringLiteral("48.85660, 2.35220");
        PhotoLibraryPage* p = open(std::move(one));
        _surface->resize(kMinimumWindowSize);
        p->openViewer(p->shown(), 0);
        PhotoViewer* v = p->viewer();
        QVERIFY(v);
        // The viewer follows the new size through events, so its width is waited for before the
        // title and buttons are measured.
        QTRY_COMPARE(v->window()->width(), kMinimumWindowSize.width());
        QCoreApplication::processEvents();
        // The full name stays available although the label shows it shortened.
        QCOMPARE(v->titleText(), name);
        const QString shown = v->shownTitleText();
        QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.startsWith(QStringLiteral("IMG_20240502_")), qPrintable(shown));
        for (QWidget* b : std::initializer_list<QWidget*>{v->placeButton(), v->openButton(), v->saveButton(), v->closeButton()}) {
            // Button positions are relative to their parent, so they are mapped to the window
            // before the comparison with its rectangle.
            const QRect r(b->mapTo(v->window(), QPoint(0, 0)), b->size());
            QVERIFY2(v->window()->rect().contains(r), qPrintable(b->objectName()));
        }
    }

    // Whatever its pixels, a photo decodes for the area it shows in; zooming in decodes the part in
    // view at the detail the zoom asks for.
    void largePhotosShowFittedAndZoomIn_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("12 MP") << QSize(4032, 3024);
        QTest::newRow("24 MP") << QSize(6000, 4000);
        QTest::newRow("48 MP") << QSize(8064, 6048);
        QTest::newRow("48 MP portrait") << QSize(6048, 8064);
        QTest::newRow("100 MP") << QSize(11552, 8672);
        QTest::newRow("panorama") << QSize(16000, 4000);
    }

    void largePhotosShowFittedAndZoomIn()
    {
        QFETCH(QSize, size);
        // Named by width, which differs in every row of the table, so no row reads another's file.
        const QString path = _dir.filePath(QStringLiteral("large/%1.jpg").arg(size.width()));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVERIFY(test::writeLargeJpeg(path, size));
        PhotoLibraryPage* p = open({photo("2024-05-02 10:00:00", "IMG_1.JPG", path)});
        p->openViewer(p->shown(), 0);
        ZoomCanvas* canvas = p->viewer()->canvas();
        // In device pixels, because the decoded image is measured in those.
        const QSize box = canvas->size() * canvas->devicePixelRatioF();
        // Fitted inside the area: one side fills it.
        QTRY_VERIFY_WITH_TIMEOUT(canvas->image().width() >= box.width() - 1 || canvas->image().height() >= box.height() - 1
                                     || !canvas->message().isEmpty(), 30000);
        // The wait above also ends on a message, so a picture that failed to decode is reported
        // here at once instead of after the full 30 seconds.
        QCOMPARE(canvas->message(), QString());
        // The canvas still has to know the file's own size although it holds only a reduced image;
        // the zoomed part is expressed in those pixels.
        QCOMPARE(canvas->fullSize(), size);
        const QImage& image = canvas->image();
        QVERIFY2(image.width() <= box.width() && image.height() <= box.height(), qPrintable(QStringLiteral("%1x%2")
                 .arg(image.width()).arg(image.height())));
        // A fitted picture keeps its proportions; the tolerance allows for rounding to whole
        // pixels.
        QVERIFY(qAbs(double(image.width()) / image.height() - double(size.width()) / size.height()) < 0.02);
        auto greyAt = [](const QImage& im, QPointF at) { return qGray(im.pixel(at.toPoint())); };
        // The middle of the first light square of the file's checker.
        const qreal k = double(image.width()) / size.width();
        // A position in the file times k is its position in the reduced image. The margin of 12
        // grey levels covers JPEG loss and scaling.
        QVERIFY(qAbs(greyAt(image, QPointF(384, 128) * k) - test::largeJpegGrey(384, 128)) < 12);

        // Zooms about the middle, so the part in view lies inside the picture and is not cut at an
        // edge.
        canvas->zoomBy(6, QRectF(canvas->rect()).center());
        QTRY_VERIFY_WITH_TIMEOUT(!canvas->detail().isNull(), 30000);
        const QRect part = canvas->detailSource();
        QCOMPARE(part, canvas->visibleSource());
        // At six times, a picture that fills the area shows a thirty-sixth of itself. One with
        // bars beside it, such as the panorama, shows more of its short side, hence the looser
        // bound of a ninth.
        QVERIFY(qint64(part.width()) * part.height() < qint64(size.width()) * size.height() / 9);
        // Bounded from both sides: no larger than the area, give or take 4 pixels, and no coarser
        // than the zoom needs. If 16000 pixels are fitted into 1000, k is 1/16, and a part 2667
        // wide covers 1000 screen pixels at six times; the check asks for a factor of 5, about
        // 833. A part with fewer pixels than that only has to keep its own.
        const QImage& detail = canvas->detail();
        QVERIFY2(detail.width() <= box.width() + 4 && detail.height() <= box.height() + 4,
                 qPrintable(QStringLiteral("%1x%2").arg(detail.width()).arg(detail.height())));
        // As many pixels as the part covers on the screen, or all the file has.
        QVERIFY2(detail.width() >= std::min<qreal>(part.width(), part.width() * k * 5), qPrintable(QString::number(detail.width())));
        // A point a third of the way in, away from the middle and the edges. It is then moved to
        // the centre of its 8 by 8 block: x = 1003 gives 1003 / 8 * 8 + 4 = 1004.
        const QPoint inside = part.topLeft() + QPoint(part.width() / 3, part.height() / 3);
        const qreal dk = double(detail.width()) / part.width();
        // Away from a block's edge, the detail holds the file's grey there.
        const QPoint block(inside.x() / 8 * 8 + 4, inside.y() / 8 * 8 + 4);
        // The detail begins at the part's corner, so that corner is subtracted before scaling by
        // dk, while the expected grey is asked for at the position in the whole file.
        QVERIFY(qAbs(greyAt(detail, QPointF(block - part.topLeft()) * dk) - test::largeJpegGrey(block.x(), block.y())) < 12);
    }

    // On a tile without a picture the heart and the selection mark stand out from the tile.
    void marksReadOnTilesWithoutAPicture()
    {
        // A favourite without a file: the tile has no picture behind its heart, only the theme's
        // field colour.
        PhotoLibraryPage* p = open({photo("2024-05-02 10:00:00", "a.jpg", QString(), false, true)});
        PhotoGridView* grid = p->grid();
        const QImage shot = grid->viewport()->grab().toImage();
        const QRect box = grid->tileRectInView(0);
        const QColor field = Theme::instance().colors().field;
        // A point 13 pixels in from the bottom right corner falls on the heart.
        const QColor heart = shot.pixelColor(box.right() - 13, box.bottom() - 13);
        // Compares brightness and not hue, since a mark that differs only in hue can be hard to
        // see.
        QVERIFY2(qAbs(qGray(heart.rgb()) - qGray(field.rgb())) > 60, qPrintable(heart.name() + u' ' + field.name()));
    }

    // The thumbnails asked for: the tiles in view first, top row first, then the screen below.
    void theGridAsksForTheViewFirstTopRowFirst()
    {
        // Enough records to reach well below the screen, so that asking for the tiles in view
        // first differs from asking for all of them in any order.
        std::vector<PhotoRecord> all;
        for (int i = 0; i < 300; ++i)
            all.push_back(photo("2024-05-02 10:00:00", QStringLiteral("IMG_%1.JPG").arg(i), file("p")));
        PhotoLibraryPage* p = open(std::move(all));
        PhotoGridView* grid = p->grid();
        QTRY_VERIFY(!grid->lastWanted().empty());
        const std::vector<QString> wanted = grid->lastWanted();
        // All records share one month and the tiles run row by row, so the first 20 requests must
        // match the first 20 items in order.
        for (size_t i = 0; i < 20; ++i)
            QCOMPARE(wanted[i], grid->items()[i].record->path);
    }

    // A photo's file replaced in the backup during the run (another picture, size and time): the
    // grid shows the new picture, in a library opened again and in the one still open, as the
    // thumbnail files on disk do.
    void aFileReplacedDuringTheRunShowsItsNewPicture()
    {
        test::FakeFfmpeg ff;
        useFfmpeg(FfmpegChoice::at(ff.program()));
        const QString path = file(jpegOf({800, 600}, Qt::red));
        // Rewrites the file in place and moves its modification time ahead. Without that, files
        // written in quick succession could carry nearly the same time; the shifts of 60 and 120
        // seconds make each version clearly newer than the one before.
        auto replace = [&](QSize size, QColor colour, int laterSecs) {
            test::writeBytes(path, jpegOf(size, colour));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(laterSecs), QFileDevice::FileModificationTime));
        };
        // Asks for the thumbnail again and again for up to 10 seconds, because it is made in the
        // background. A thumbnail not there yet counts as no match.
        auto shows = [](PhotoLibraryPage* p, const QString& path, auto isColour) {
            return QTest::qWaitFor([&] { return isColour(middleOf(p->thumbnails()->image(path))); }, 10000);
        };
        // The bounds are wide enough for JPEG loss and exclude one another, so the old picture
        // cannot pass for the new one.
        auto red = [](QColor c) { return c.isValid() && c.red() > 200 && c.blue() < 60; };
        auto blue = [](QColor c) { return c.isValid() && c.blue() > 200 && c.red() < 60; };
        auto green = [](QColor c) { return c.isValid() && c.green() > 100 && c.red() < 60 && c.blue() < 60; };
        QVERIFY(shows(open({photo("2024-05-02 10:00:00", "IMG_1.JPG", path)}), path, red));
        // Back to the backup list; the explorer goes.
        _surface.reset();
        _screen = nullptr;
        replace({640, 480}, Qt::blue, 60);
        PhotoLibraryPage* again = open({photo("2024-05-02 10:00:00", "IMG_1.JPG", path)});
        QVERIFY2(shows(again, path, blue), qPrintable(middleOf(again->thumbnails()->image(path)).name()));
        replace({400, 300}, QColor(0, 160, 0), 120);
        // Hands the page the items it already has. The records and the path are the same, so only
        // a fresh look at the file can bring the new picture.
        again->setItems(again->items());
        QVERIFY2(shows(again, path, green), qPrintable(middleOf(again->thumbnails()->image(path)).name()));
    }

    // Entering selection mode swaps the buttons beside the chips; the grid stays where it is.
    void selectionModeKeepsTheGridInPlace_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1280;
        QTest::newRow("medium") << 1000;
        QTest::newRow("narrowest") << 900;
    }
    void selectionModeKeepsTheGridInPlace()
    {
        QFETCH(int, width);
        PhotoLibraryPage* p = open(tenWithThreeVideos());
        _surface->resize(width, 760);
        // No layout ties the screen to the surface, so both have to be resized.
        _screen->resize(width, 760);
        QCoreApplication::processEvents();
        auto gridTop = [p] {
            // Applies a pending layout at once; otherwise the position could still be the one from
            // before the buttons were swapped.
            p->layout()->activate();
            return p->grid()->mapTo(p, QPoint(0, 0)).y();
        };
        const int before = gridTop();
        p->startSelecting();
        QCOMPARE(gridTop(), before);
        p->selectAll();
        QCOMPARE(gridTop(), before);
        p->cancelSelecting();
        QCOMPARE(gridTop(), before);
    }

    void autoViewOpensOnTheUnfilteredItems()
    {
        makeSurface();
        std::vector<PhotoRecord> records{photo("2024-05-02 10:00:00", "a.mov", file("a"), true),
                                         photo("2024-05-01 10:00:00", "b.jpg", file("b"))};
        // The items point into the vector above, so it must not be changed while a page uses them.
        PhotoItems items{{&records[0], -1}, {&records[1], -1}};
        // One below the first index and one past the last: both must open no viewer.
        for (int at : {-1, 2}) {
            auto* p = new PhotoLibraryPage(items, at, _surface.get());
            p->resize(800, 600);
            _surface->show();
            p->show();
            // Gives a viewer that would open from the event loop the time to do so before its
            // absence is checked.
            QTest::qWait(20);
            QVERIFY(!p->viewer());
            delete p;
        }
        auto* p = new PhotoLibraryPage(items, 1, _surface.get());
        // Leaves only a.mov shown. Index 1 must still mean the second of all items, b.jpg, which
        // the filter hides.
        p->chooseFilter(filters::video);
        p->show();
        QTRY_VERIFY(p->viewer());
        QCOMPARE(p->viewer()->record().filename, QStringLiteral("b.jpg"));
    }

    void folderExportCopiesPresentRecordsWithDatesInsideTheFolder()
    {
        // Three records have files and two do not. The names cover a clash that differs only in
        // case and one that tries to climb out of the folder.
        std::vector<PhotoRecord> all{photo("2023-05-07 14:30:12", "IMG_1.JPG", file("one")),
                                     photo("2023-05-06 10:00:00", "img_1.jpg", file("two")),
                                     photo("2023-05-05 10:00:00", "gone.jpg", {}),
                                     photo("2023-05-04 10:00:00", "../evil.jpg", file("evil")),
                                     photo("2023-05-03 10:00:00", "gone2.jpg", {})};
        // The colon cannot stand in a file name on every system; the folder is expected to carry a
        // dash in its place.
        PhotoLibraryPage* p = open(std::move(all), QStringLiteral("Anne:Phone"));
        p->startSelecting();
        p->selectAll();
        FakeDialogs dialogs;
        dialogs.folder = pickedFolder();
        // This is the button for everything shown, not the one for the selection. The two absent
        // records, which select all leaves out, are therefore counted in the message, and
        // selection mode ends afterwards.
        p->exportButton()->click();
        const QString root = QDir(*dialogs.folder).filePath(QStringLiteral("Photos - Anne-Phone"));
        QTRY_COMPARE(_snacks->currentText(), QStringLiteral("3 files exported · 2 not in the backup"));
        QCOMPARE(dialogs.confirms, QStringList{QStringLiteral("Export here")});
        // The names differing only in case are kept apart by a number, as they would overwrite
        // each other on a file system that ignores case. The slash becomes an underscore and
        // another is put in front, so the copy stays inside the folder.
        QCOMPARE(filesUnder(*dialogs.folder),
                 (QStringList{"Photos - Anne-Phone/IMG_1.JPG", "Photos - Anne-Phone/_.._evil.jpg", "Photos - Anne-Phone/img_1 (2).jpg"}));
        // Shows that the number went to the second record and that its content went with it.
        QCOMPARE(test::readBytes(QDir(root).filePath("img_1 (2).jpg")), QByteArray("two"));
        // The copy carries the record's date, read as local time, and not the time of the export.
        QCOMPARE(QFileInfo(QDir(root).filePath("IMG_1.JPG")).lastModified(),
                 QDateTime(QDate(2023, 5, 7), QTime(14, 30, 12)));
        QVERIFY(!p->state().selecting);
        QVERIFY(p->state().selection.isEmpty());
        // The same folder again gets " (2)".
        _snacks->dismiss();
        p->exportButton()->click();
        QTRY_VERIFY(QFileInfo::exists(QDir(*dialogs.folder).filePath("Photos - Anne-Phone (2)/IMG_1.JPG")));
    }

    // A name in a script of three bytes a character with a long extension is cut by its bytes, so
    // that it and its numbered twin are exported.
    void aLongNameOfThreeByteCharactersIsExported()
    {
        // 100 characters of three bytes make 300 bytes before the extension, beyond the 255 that
        // common Linux file systems allow for a name.
        const QString name = QString(100, QChar(0x540D)) + QStringLiteral(".abcdefghijklmnop");
        PhotoLibraryPage* p = open({photo("2023-05-07 14:30:12", name, file("one")), photo("2023-05-06 10:00:00", name, file("two"))});
        FakeDialogs dialogs;
        dialogs.folder = pickedFolder();
        p->exportButton()->click();
        QTRY_COMPARE(_snacks->currentText(), QStringLiteral("2 files exported"));
        // 76 characters are 228 bytes; with the 17 of the extension that makes 245, and 249 with
        // the " (2)" of the twin, so both fit in 255. Nothing is cut from the extension.
        const QString stem(76, QChar(0x540D));
        // The numbered twin is listed first because a space sorts before a dot.
        QCOMPARE(filesUnder(QDir(*dialogs.folder).filePath(QStringLiteral("Photos - iPhone"))),
                 (QStringList{stem + QStringLiteral(" (2).abcdefghijklmnop"), stem + QStringLiteral(".abcdefghijklmnop")}));
    }

    void exportsTheSamplesPhotosWithTheirDates()
    {
        makeSurface();
        const QString backup = test::writeSampleBackup(_dir.filePath(QStringLiteral("sample")));
        // Uses the standard loader on a sample backup written to disk, so the records come from
        // real reading and not from photo(). That is why this test does not go through open().
        _screen = new ReportScreen(backup, QStringLiteral("iPhone de Zoé & Ana"), [] {}, ReportLoader::standard(), _surface.get());
        attachPhotoLibrary(*_screen);
        _surface->show();
        QSignalSpy loaded(_screen, &ReportScreen::loaded);
        QTRY_VERIFY(!loaded.isEmpty());
        _screen->update([](ReportScreenState& s) { s.setCategory(Category::Photos); });
        PhotoLibraryPage* p = page();
        QCOMPARE(p->items().size(), size_t(6));
        FakeDialogs dialogs;
        dialogs.folder = pickedFolder();
        p->exportButton()->click();
        // Of the six items one has no file; it is counted in the message and skipped in the
        // comparison below.
        QTRY_COMPARE(_snacks->currentText(), QStringLiteral("5 files exported · 1 not in the backup"));
        const QString root = QDir(*dialogs.folder).filePath(QStringLiteral("Photos - iPhone de Zoé & Ana"));
        QCOMPARE(filesUnder(root), (QStringList{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.MOV", "IMG_0004.PNG", "IMG_0006.MOV"}));
        for (const PhotoItem& i : p->items()) {
            if (!isPresent(*i.record))
                continue;
            const QFileInfo copy(QDir(root).filePath(i.record->filename));
            QCOMPARE(copy.lastModified(), QDateTime::fromString(i.record->datetime, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            // Compares whole contents, so a copy cut short would not pass.
            QCOMPARE(test::readBytes(copy.filePath()), test::readBytes(i.record->path));
        }
    }

    void stopLeavesTheCopiesMade()
    {
        std::vector<PhotoRecord> all;
        for (int i = 0; i < 6; ++i)
            all.push_back(photo("2023-05-07 14:30:12", QStringLiteral("IMG_%1.JPG").arg(i), file("x")));
        PhotoLibraryPage* p = open(std::move(all));
        FakeDialogs dialogs;
        dialogs.folder = pickedFolder();
        // The dialog is wired up as soon as it opens, before any copy ends.
        QString progress;
        // Connected before the click on the export button, because the dialog opens during the
        // export's start and its first progress must not be missed.
        connect(_overlays, &OverlayHost::depthChanged, this, [&] {
            auto* dialog = _surface->findChild<report::MediaExportDialog*>(QStringLiteral("photoExportDialog"));
            // The depth changes again when overlays close. The property marks a dialog already
            // connected, so the stop button is not clicked twice.
            if (!dialog || dialog->property("watched").toBool())
                return;
            dialog->setProperty("watched", true);
            connect(dialog, &report::MediaExportDialog::processedChanged, dialog, [dialog, &progress](qsizetype n) {
                if (n == 3) {
                    // Read before the click, while the dialog still shows the state at the third
                    // file.
                    progress = dialog->progressText();
                    dialog->stopButton()->click();
                }
            });
        });
        p->exportButton()->click();
        QTRY_COMPARE(_snacks->currentText(), QStringLiteral("3 files exported"));
        QCOMPARE(progress, QStringLiteral("3 / 6 files"));
        // Stopping keeps the copies already finished and adds no fourth.
        QCOMPARE(filesUnder(*dialogs.folder).size(), 3);
        QVERIFY(_snacks->current());
    }

    void anExportOutlivesTheLibrary()
    {
        std::vector<PhotoRecord> all;
        for (int i = 0; i < 4; ++i)
            all.push_back(photo("2023-05-07 14:30:12", QStringLiteral("IMG_%1.JPG").arg(i), file("x")));
        PhotoLibraryPage* p = open(std::move(all));
        FakeDialogs dialogs;
        dialogs.folder = pickedFolder();
        p->exportButton()->click();
        // The progress dialog belongs to the overlay host and not to the page, which lets it stay
        // when the page goes.
        QCOMPARE(_overlays->depth(), 1);
        QPointer<PhotoLibraryPage> library(p);
        _screen->update([](ReportScreenState& s) { s.setCategory(Category::Calls); });
        // The guarded pointer turns null when the page is destroyed, which has to happen while or
        // before the export ends.
        QTRY_VERIFY(!library);
        QTRY_COMPARE(_snacks->currentText(), QStringLiteral("4 files exported"));
        // The dialog closes by itself even though the page that started it no longer exists.
        QCOMPARE(_overlays->depth(), 0);
        QCOMPARE(filesUnder(*dialogs.folder).size(), 4);
    }

    // A full disk under the export (a real one when a tmpfs can be mounted, else a file size
    // limit): the snack bar gives the first failure's reason and file, and the folder the export
    // made and left empty is gone; its action shows the folder picked.
    void aFullDiskSaysWhyTheCopiesFailed_data()
    {
        QTest::addColumn<bool>("tmpfs");
        QTest::newRow("file size limit") << false;
        QTest::newRow("full tmpfs") << true;
    }

    void aFullDiskSaysWhyTheCopiesFailed()
    {
        QFETCH(bool, tmpfs);
        PhotoLibraryPage* p = open({photo("2023-05-07 14:30:12", "IMG_1.JPG", file("one")),
                                    photo("2023-05-06 10:00:00", "IMG_2.JPG", file("two")),
                                    photo("2023-05-05 10:00:00", "gone.jpg", {})});
        FakeDialogs dialogs;
        dialogs.folder = pickedFolder();
        std::unique_ptr<test::SmallTmpfs> disk;
        // Engaged only in the row without a tmpfs. Being scoped, the limit is lifted even if a
        // check fails and leaves the test early.
        std::optional<test::FileSizeLimit> limit;
        QStringList left;
        QString reason;
        if (tmpfs) {
            // Mounted over the folder the dialog will return, so the export itself runs into the
            // full disk.
            disk = std::make_unique<test::SmallTmpfs>(*dialogs.folder, 64 * 1024);
            if (!disk->mounted())
                QSKIP("no tmpfs can be mounted here");
            // The file that fills the disk stays there, so it is the one entry expected in the
            // folder at the end.
            left << QFileInfo(disk->fill()).fileName();
            reason = QStringLiteral("No space left on device");
        } else {
            // With a limit of zero bytes no file can take any content, so both copies fail at
            // their first write.
            limit.emplace(0);
            reason = QStringLiteral("File too large");
        }
        p->exportButton()->click();
        // Both files fail, but the message names only the first, so the expected text is built
        // from this path.
        const QString first = QDir(*dialogs.folder).filePath(QStringLiteral("Photos - iPhone/IMG_1.JPG"));
        QTRY_COMPARE(_snacks->currentText(), QStringLiteral("0 files exported · 1 not in the backup · 2 failed · Couldn't save: %1 (%2)")
                                                 .arg(reason, QDir::toNativeSeparators(first)));
        // Lifted before the remaining steps, which are not meant to run under it.
        limit.reset();
        // Hidden entries are listed too, so a half-written temporary file left behind would be
        // found as well as the export's folder.
        QCOMPARE(QDir(*dialogs.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), left);
        // Records the folders the program asks to open, so the action can be checked without
        // starting a file manager.
        test::RecordingLauncher launcher;
        _snacks->current()->findChild<QPushButton*>()->click();
        QCOMPARE(launcher.folders, QStringList{*dialogs.folder});
    }

    void noPresentRecordSaysSoWithoutADialog()
    {
        PhotoLibraryPage* p = open({photo("2023-05-07 14:30:12", "a.jpg", {})});
        FakeDialogs dialogs;
        p->startSelecting();
        // Sent by hand because the button is disabled when no record has a file; the receiver has
        // to cope with such a request all the same.
        emit p->exportRequested({p->items().front().record}, false);
        // Checked without waiting: the message has to be there as soon as the signal returns.
        QCOMPARE(_snacks->currentText(), QStringLiteral("None of these items are in the backup."));
        QVERIFY(dialogs.confirms.isEmpty());
    }

    void singleSaveSuggestsTheNameAndSetsTheDate()
    {
        PhotoLibraryPage* p = open({photo("2022-12-24 18:05:00", "IMG_9.HEIC", file("heic bytes"))});
        FakeDialogs dialogs;
        // The answer the save dialog will give; the date and content are checked at this path.
        dialogs.file = _dir.filePath(QStringLiteral("saved.heic"));
        p->openViewer(p->shown(), 0);
        // A bar that waits for the user gives way to the message, which shows above the viewer.
        _snacks->show(QStringLiteral("3 files exported"), SnackBarAction{QStringLiteral("Show"), [] {}});
        p->viewer()->saveButton()->click();
        QTRY_COMPARE(_snacks->currentText(), QStringLiteral("Saved: saved.heic"));
        const QRect bar = _snacks->current()->geometry();
        // childAt() returns the topmost widget at the point. It must be the bar or something
        // inside it, otherwise the viewer would be covering the message.
        QWidget* top = _surface->childAt(bar.center());
        QVERIFY(top && (top == _snacks->current() || _snacks->current()->isAncestorOf(top)));
        QCOMPARE(dialogs.suggestions, QStringList{QStringLiteral("IMG_9.HEIC")});
        QCOMPARE(dialogs.confirms, QStringList{QStringLiteral("Save")});
        QCOMPARE(test::readBytes(*dialogs.file), QByteArray("heic bytes"));
        QCOMPARE(QFileInfo(*dialogs.file).lastModified(), QDateTime(QDate(2022, 12, 24), QTime(18, 5)));
        // A single save keeps the viewer open.
        QVERIFY(p->viewer());
    }

    void singleSaveOfALongNameSuggestsItsExtension()
    {
        // The stem of 90 characters is cut to 80 and the extension is added back whole, so the
        // suggestion has 85. Cutting the full name instead would lose the extension.
        const QString name = QString(90, u'n') + QStringLiteral(".HEIC");
        PhotoLibraryPage* p = open({photo("2022-12-24 18:05:00", name, file("heic bytes"))});
        FakeDialogs dialogs;
        p->openViewer(p->shown(), 0);
        p->viewer()->saveButton()->click();
        QCOMPARE(dialogs.suggestions, QStringList{QString(80, u'n') + QStringLiteral(".HEIC")});
    }
};

QTEST_MAIN(TestPhotoLibrary)
#include "tst_photo_library.moc"
