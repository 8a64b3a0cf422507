// bench_photos_heic [--photos N] [--megapixels M] [--no-thumbnails] [--bits B] [--alpha] [--size WxH]
// A camera roll of N HEIC photos (default 4) of M megapixels (default 48: 8064x6048 as a phone
// takes them), one file written by libheif's HEVC encoder and linked N times, shown in the photo
// library at the window size (default 1280x800) with the first one then opened in the viewer:
// the time until every tile has its picture, the time until the viewer shows the photo decoded
// for its area, and the resident memory before the library and at its peak. Each file holds a
// thumbnail image of its own (320 pixels), as a phone's photos do; --no-thumbnails leaves it out,
// so the grid decodes every photo whole. --bits 10 stores 10 bits per channel, as a phone's HDR
// photos, and --alpha adds an alpha plane: a whole decode then holds far more than at 8 bits, and
// a photo over the decode budget gets no picture (counted). Run once per case, in its own process,
// so the peaks compare. No ffmpeg: HEIC is decoded by libheif here.

#include "BenchRun.h"
#include "bench_photos_common.h"
#include "widgets/Toolkit.h"
#include "l10n/Catalog.h"
#include "media/HeifImage.h"
#include "photos/PhotoThumbnails.h"
#include "report/PreparedBackup.h"
#include "reader/BackupReader.h"
#include "screens/photos/PhotoLibraryPage.h"
#include "screens/photos/PhotoViewer.h"
#include "screens/photos/ZoomCanvas.h"
#include "services/ProcessServices.h"
#include "support/BackupBuilder.h"
#include "support/BackupSqlite.h"
#include "support/CategoryFixtures.h"
#include "support/HeifFixture.h"
#include "support/ProcessMemory.h"
#include "widgets/OverlayHost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

using namespace tw;
using tw::bench::loadAverage;
using tw::bench::ms;
using tw::bench::runEvents;

namespace {

// A picture with some detail, so the encoder has work as with a photo.
QImage scene(QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            line[3 * x] = uchar((x * 255) / size.width());
            line[3 * x + 1] = uchar((y * 255) / size.height());
            line[3 * x + 2] = uchar(((x / 97) ^ (y / 89)) * 37);
        }
    }
    return image;
}

QString writeBackup(const QString& dir, int n, QSize photo, const test::HeicLayout& layout)
{
    test::BackupBuilder b(dir);
    const QString master = QDir(dir).filePath(QStringLiteral("master.heic"));
    QElapsedTimer t;
    t.start();
    if (!test::writeHeic(master, scene(photo), layout)) {
        std::fprintf(stderr, "libheif has no HEVC encoder here\n");
        std::exit(1);
    }
    std::printf("encoded one %dx%d HEIC of %d bits%s (%lld KiB) in %.0f ms\n", photo.width(), photo.height(), layout.bits,
                layout.alpha ? " with alpha" : "", QFileInfo(master).size() / 1024, ms(t));
    test::FixtureDb db(b.reserveFile(test::where::cameraRollDomain, test::where::photosDb));
    db.exec(test::schema::photos());
    auto insert = db.prepare(QStringLiteral("INSERT INTO ZASSET (Z_PK, ZFAVORITE, ZKIND, ZHEIGHT, ZWIDTH, ZDATECREATED, "
                                            "ZLATITUDE, ZLONGITUDE, ZDIRECTORY, ZFILENAME) VALUES (?, 0, 0, %1, %2, ?, "
                                            "48.85, 2.35, 'DCIM/100APPLE', ?)")
                                 .arg(photo.height())
                                 .arg(photo.width()));
    const double start = test::appleParis(2024, 1, 1, 9, 0);
    for (int i = 1; i <= n; ++i) {
        const QString name = QStringLiteral("IMG_%1.HEIC").arg(i, 4, 10, QLatin1Char('0'));
        insert.run({i, start + double(i) * 60.0, name});
        const QString stored = b.reserveFile(test::where::cameraRollDomain, QStringLiteral("Media/DCIM/100APPLE/") + name);
        QDir().mkpath(QFileInfo(stored).absolutePath());
        if (::link(QFile::encodeName(master).constData(), QFile::encodeName(stored).constData()) != 0)
            QFile::copy(master, stored);
    }
    b.writeInfoPlist(QStringLiteral("iPhone"), QStringLiteral("17.5"), QStringLiteral("iPhone15,2"), QString());
    b.writeManifestPlist(false);
    b.writeManifestDb();
    return dir;
}

template <class F>
bool waitFor(F done, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        runEvents();
    return done();
}

}

int main(int argc, char** argv)
{
    using tw::bench::Value;
    tw::bench::checkArguments(argc, argv, "usage: bench_photos_heic [--photos N] [--megapixels X] [--no-thumbnails] [--size WxH]\n  HEIC photos (4) of X megapixels (48), window (1280x800)\n",
                              {{"--photos", Value::Whole}, {"--megapixels", Value::Real}, {"--no-thumbnails"}, {"--size", Value::Size}});
    const tw::bench::RunFolder runFolder("bench_photos_heic");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bindToolkit();
    l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
    int n = 4;
    double megapixels = 48;
    bool thumbnails = true;
    test::HeicLayout layout;
    QSize window(1280, 800);
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--photos" && i + 1 < args.size())
            n = args[++i].toInt();
        else if (args[i] == u"--megapixels" && i + 1 < args.size())
            megapixels = args[++i].toDouble();
        else if (args[i] == u"--no-thumbnails")
            thumbnails = false;
        else if (args[i] == u"--bits" && i + 1 < args.size())
            layout.bits = args[++i].toInt();
        else if (args[i] == u"--alpha")
            layout.alpha = true;
        else if (args[i] == u"--size" && i + 1 < args.size()) {
            const QString s = args[++i];
            window = QSize(s.section(u'x', 0, 0).toInt(), s.section(u'x', 1, 1).toInt());
        }
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!media::heifDecoderAvailable()) {
        std::fprintf(stderr, "built without libheif\n");
        return 1;
    }
    QTemporaryDir tmp;
    qputenv("TMPDIR", tmp.path().toUtf8());
    ProcessServices::reset({.ffmpeg = FfmpegChoice::none()});
    const int width = int(std::lround(std::sqrt(megapixels * 1e6 * 4 / 3)));
    const QSize photo(width, width * 3 / 4);
    std::printf("photos: %d HEIC of %dx%d, %s, window %dx%d; load average %s\n", n, photo.width(), photo.height(),
                thumbnails ? "each with its thumbnail image" : "without thumbnail images", window.width(), window.height(),
                qPrintable(loadAverage()));
    layout.thumbnailSide = thumbnails ? 320 : 0;
    const QString backup = writeBackup(tmp.filePath(QStringLiteral("backup")), n, photo, layout);

    std::shared_ptr<const report::PreparedBackup> data(report::prepareBackup(readBackupData(backup)));
    const report::ItemSet* set = data->itemSet(Category::Photos);
    photos::PhotoItems items;
    for (const report::ItemRow& row : set->rows)
        items.push_back({&data->result.photos[size_t(row.index)], row.civil});

    QWidget surface;
    surface.resize(window);
    new OverlayHost(&surface);
    auto* page = new photos::PhotoLibraryPage(items, std::nullopt, &surface);
    page->resize(window);
    surface.show();
    const qint64 before = test::statusKb("VmRSS:");
    test::resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    auto tilesIn = [&] {
        for (const photos::PhotoItem& i : items)
            if (!page->thumbnails()->holds(i.record->path) && !page->thumbnails()->hasNone(i.record->path))
                return false;
        return true;
    };
    const bool grid = waitFor(tilesIn, 600000);
    const double toGrid = ms(timer);
    const qint64 peakGrid = test::statusKb("VmHWM:");
    const auto blank = std::count_if(items.begin(), items.end(), [&](const photos::PhotoItem& i) {
        return page->thumbnails()->hasNone(i.record->path);
    });
    std::printf("every tile's answer after %.0f ms%s, %lld without a picture; peak resident %lld KiB (%lld above the "
                "%lld KiB before); load average %s\n",
                toGrid, grid ? "" : " (gave up)", qint64(blank), peakGrid, peakGrid - before, before, qPrintable(loadAverage()));

    timer.restart();
    page->openViewer(page->shown(), 0);
    photos::PhotoViewer* viewer = page->viewer();
    // The photo, or the message that it cannot be read (a decode over the budget).
    const bool answered = viewer && waitFor([&] {
        return viewer->canvas()->hasImage() || viewer->canvas()->message() == l10n::tr().photosUnreadable();
    }, 600000);
    const bool shown = answered && viewer->canvas()->hasImage();
    const double toViewer = ms(timer);
    const qint64 peak = test::statusKb("VmHWM:");
    std::printf("viewer %s (%dx%d for its area) after %.0f ms%s\n", shown ? "shows the photo" : "says it is unreadable",
                shown ? viewer->canvas()->image().width() : 0, shown ? viewer->canvas()->image().height() : 0, toViewer,
                answered ? "" : " (gave up)");
    std::printf("peak resident with the grid and the viewer: %lld KiB (%lld above the %lld KiB before); now %lld KiB; load "
                "average %s\n",
                peak, peak - before, before, test::statusKb("VmRSS:"), qPrintable(loadAverage()));
    return 0;
}
