// bench_photos [--photos N] [--size WxH] [--megapixels M] [--ffmpeg | --in-process] [--rest] [--runs R]
// A generated backup with a camera roll of N photos (default 50,000; every one a JPEG of M
// megapixels, default 0.12, hard links of one file), read by the backup reader and shown in the
// photo library at the window size (default 1280x800): time until the grid's first frame, until every
// tile in view has its thumbnail (from the page's start and from the grid's first frame, against the
// time the same files take to decode scaled in this process, on as many threads as the thumbnails
// have, measured in the same run, and the machine's load), frame times while scrolling from the top to
// the bottom with the thumbnails loading (median, 95th percentile, worst), the decoded-thumbnail
// cache, and the resident memory after the read and at its peak. Run once per size, in its own
// process, so that the peaks compare: the peak above the read must not grow with N. A fast scroll
// asks for no thumbnail until the view rests; --rest lets it rest after every step until its
// thumbnails are in (every photo then gets loaded once: the worst case for memory).
// --ffmpeg runs with Debian's ffmpeg present (thumbnail files are then written to the media cache),
// --in-process without it. With neither, both run, R times each (default 1), each in a process of
// its own, and a summary gives the medians of the first screen's ratio to the in-process decode and
// of the worst frame for each, with the load. Frame times come with the processor time the UI thread
// spent in them, which tells work from waiting for a core on a busy machine.

#include "BenchRun.h"
#include "bench_photos_common.h"
#include "widgets/Toolkit.h"
#include "report/PreparedBackup.h"
#include "l10n/Catalog.h"
#include "media/MediaFiles.h"
#include "services/ProcessServices.h"
#include "media/ScaledImage.h"
#include "photos/PhotoThumbnails.h"
#include "reader/BackupReader.h"
#include "screens/photos/PhotoGridView.h"
#include "screens/photos/PhotoLibraryPage.h"
#include "support/BackupBuilder.h"
#include "support/BackupSqlite.h"
#include "support/CategoryFixtures.h"
#include "support/ProcessMemory.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstdio>
#include <ctime>
#include <unistd.h>

using namespace tw;
using tw::bench::loadAverage;
using tw::bench::ms;
using tw::bench::runEvents;

namespace {

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

QByteArray jpegOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 255) / size.width(), (y * 255) / size.height(), (x ^ y) & 0xFF);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// A plain backup whose camera roll has n JPEG photos, one a minute apart over the months.
QString writeBackup(const QString& dir, qint64 n, QSize photo)
{
    test::BackupBuilder b(dir);
    const QString master = QDir(dir).filePath(QStringLiteral("master.jpg"));
    {
        QFile f(master);
        f.open(QIODevice::WriteOnly);
        f.write(jpegOf(photo));
    }
    test::FixtureDb db(b.reserveFile(test::where::cameraRollDomain, test::where::photosDb));
    db.exec(test::schema::photos());
    db.exec(QStringLiteral("BEGIN"));
    auto insert = db.prepare(QStringLiteral("INSERT INTO ZASSET (Z_PK, ZFAVORITE, ZKIND, ZHEIGHT, ZWIDTH, ZDATECREATED, "
                                            "ZLATITUDE, ZLONGITUDE, ZDIRECTORY, ZFILENAME) VALUES (?, ?, ?, %1, %2, ?, ?, ?, ?, ?)")
                                 .arg(photo.height()).arg(photo.width()));
    const double start = test::appleParis(2015, 1, 1, 9, 0);
    for (qint64 i = 1; i <= n; ++i) {
        const QString folder = QStringLiteral("DCIM/%1APPLE").arg(100 + (i - 1) / 1000);
        const QString name = QStringLiteral("IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
        insert.run({i, i % 17 == 0 ? 1 : 0, 0, start + double(i) * 3000.0, 48.85, 2.35, folder, name});
        const QString stored = b.reserveFile(test::where::cameraRollDomain, QStringLiteral("Media/") + folder + u'/' + name);
        QDir().mkpath(QFileInfo(stored).absolutePath());
        if (::link(QFile::encodeName(master).constData(), QFile::encodeName(stored).constData()) != 0)
            QFile::copy(master, stored);
    }
    db.exec(QStringLiteral("COMMIT"));
    b.writeInfoPlist(QStringLiteral("iPhone"), QStringLiteral("17.5"), QStringLiteral("iPhone15,2"), QString());
    b.writeManifestPlist(false);
    b.writeManifestDb();
    return dir;
}

// The stored files of the present tiles in view.
std::vector<QString> inView(const photos::PhotoGridView& grid)
{
    const int top = grid.verticalScrollBar()->value();
    const auto [first, last] = grid.geometry().itemsIn(top, top + grid.viewport()->height());
    std::vector<QString> out;
    for (qsizetype i = first; i < last; ++i)
        if (const auto& r = *grid.items()[size_t(i)].record; photos::isPresent(r))
            out.push_back(r.path);
    return out;
}

// Decodes the files scaled to a thumbnail's size, in this process, on as many threads as the
// thumbnails have: what the thumbnails of a screen cost at the least.
double scaledDecodeMs(const std::vector<QString>& files)
{
    QThreadPool pool;
    pool.setMaxThreadCount(media::MediaFiles::kThumbnailThreads);
    QElapsedTimer t;
    t.start();
    for (const QString& f : files)
        pool.start([f] {
            const QSize size = media::uprightSize(f);
            media::readScaled(f, media::fitInSquare(size, media::MediaFiles::kThumbnailSize));
        });
    pool.waitForDone();
    return ms(t);
}

void settle(photos::PhotoThumbnails& thumbs)
{
    QElapsedTimer t;
    t.start();
    do
        runEvents();
    while ((thumbs.asking() || thumbs.queued()) && t.elapsed() < 30000);
}

struct Figures {
    double ratio = 0;
    double worst = 0;
    double p95 = 0;
};

// Runs this benchmark for one case in a process of its own and reads its figures line.
std::optional<Figures> runCase(const QStringList& args, const char* mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args + QStringList{QString::fromLatin1(mode)});
    if (!child.waitForFinished(-1))
        return std::nullopt;
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    std::printf("%s", qPrintable(out));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("figures: ratio ([0-9.]+), worst frame ([0-9.]+) ms, p95 ([0-9.]+) ms")).match(out);
    if (!m.hasMatch())
        return std::nullopt;
    return Figures{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()};
}

// The processor time the calling thread has used.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    return percentile(std::move(v), 0.5);
}

int runBoth(const QStringList& args, int runs)
{
    std::vector<double> ratio[2], worst[2], p95[2];
    const char* modes[2] = {"--in-process", "--ffmpeg"};
    const QString loadBefore = loadAverage();
    for (int r = 0; r < runs; ++r)
        for (int m = 0; m < 2; ++m) {
            const std::optional<Figures> f = runCase(args, modes[m]);
            if (!f) {
                std::fprintf(stderr, "a run gave no figures\n");
                return 1;
            }
            ratio[m].push_back(f->ratio);
            worst[m].push_back(f->worst);
            p95[m].push_back(f->p95);
        }
    std::printf("\nsummary over %d run(s) each (medians; load average %s before, %s after):\n", runs,
                qPrintable(loadBefore), qPrintable(loadAverage()));
    for (int m = 0; m < 2; ++m)
        std::printf("  %-22s first screen %.2fx the in-process scaled decode; worst frame %.1f ms, p95 %.1f ms\n",
                    m ? "with ffmpeg:" : "in-process (no ffmpeg):", median(ratio[m]), median(worst[m]), median(p95[m]));
    return 0;
}

}

int main(int argc, char** argv)
{
    using tw::bench::Value;
    tw::bench::checkArguments(argc, argv, "usage: bench_photos [--photos N] [--size WxH] [--ffmpeg] [--in-process] [--runs N] [--megapixels X] [--rest]\n  photos (50000), window (1280x800), one way only (--ffmpeg, --in-process), runs (1), photo size (0.12)\n",
                              {{"--photos", Value::Whole}, {"--size", Value::Size}, {"--ffmpeg"}, {"--in-process"}, {"--runs", Value::Whole}, {"--megapixels", Value::Real}, {"--rest"}});
    const tw::bench::RunFolder runFolder("bench_photos");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bindToolkit();
    l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
    qint64 n = 50000;
    QSize window(1280, 800);
    bool ffmpeg = false;
    bool rest = false;
    bool single = false;
    int runs = 1;
    double megapixels = 0.12;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--photos" && i + 1 < args.size())
            n = args[++i].toLongLong();
        else if (args[i] == u"--size" && i + 1 < args.size()) {
            const QString s = args[++i];
            window = QSize(s.section(u'x', 0, 0).toInt(), s.section(u'x', 1, 1).toInt());
        } else if (args[i] == u"--ffmpeg") {
            ffmpeg = true;
            single = true;
        } else if (args[i] == u"--in-process") {
            single = true;
        } else if (args[i] == u"--runs" && i + 1 < args.size()) {
            runs = std::max(1, args[++i].toInt());
        } else if (args[i] == u"--megapixels" && i + 1 < args.size()) {
            megapixels = args[++i].toDouble();
        } else if (args[i] == u"--rest") {
            rest = true;
        }
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!single) {
        QStringList passed = args.mid(1);
        if (const qsizetype r = passed.indexOf(QStringLiteral("--runs")); r >= 0)
            passed.remove(r, std::min<qsizetype>(2, passed.size() - r));
        return runBoth(passed, runs);
    }
    QTemporaryDir tmp;
    qputenv("TMPDIR", tmp.path().toUtf8());
    if (ffmpeg)
        ProcessServices::reset({.ffmpeg = FfmpegChoice::at(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")))});
    else
        ProcessServices::reset({.ffmpeg = FfmpegChoice::none()});

    QElapsedTimer timer;
    timer.start();
    const int photoWidth = int(std::lround(std::sqrt(megapixels * 1e6 * 4 / 3)));
    const QSize photo(photoWidth, photoWidth * 3 / 4);
    const QString backup = writeBackup(tmp.filePath(QStringLiteral("backup")), n, photo);
    std::printf("photos: %lld of %dx%d, window %dx%d, thumbnails %s, %s scroll; load average %s\n", n, photo.width(),
                photo.height(), window.width(), window.height(),
                ffmpeg ? "made with ffmpeg present" : "the photos themselves", rest ? "resting" : "fast",
                qPrintable(loadAverage()));
    std::printf("backup written in %.0f ms\n", ms(timer));

    const qint64 rssStart = test::statusKb("VmRSS:");
    timer.restart();
    std::shared_ptr<const report::PreparedBackup> data(report::prepareBackup(readBackupData(backup)));
    const report::ItemSet* set = data->itemSet(Category::Photos);
    photos::PhotoItems items;
    items.reserve(set->rows.size());
    for (const report::ItemRow& row : set->rows)
        items.push_back({&data->result.photos[size_t(row.index)], row.civil});
    const qint64 rssRead = test::statusKb("VmRSS:");
    std::printf("read and prepared in %.0f ms; resident %lld KiB before, %lld KiB with the records (+%lld)\n", ms(timer),
                rssStart, rssRead, rssRead - rssStart);

    test::resetPeakMemory();
    timer.restart();
    photos::PhotoLibraryPage page(items);
    page.resize(window);
    page.show();
    photos::PhotoGridView* grid = page.grid();
    grid->viewport()->repaint();
    const double toGrid = ms(timer);
    const std::vector<QString> screen = inView(*grid);
    auto screenIn = [&] {
        for (const QString& path : screen)
            if (!page.thumbnails()->holds(path) && !page.thumbnails()->hasNone(path))
                return false;
        return true;
    };
    QElapsedTimer waited;
    waited.start();
    while (!screenIn() && waited.elapsed() < 120000)
        runEvents();
    const double toScreen = ms(timer);
    settle(*page.thumbnails());
    const double toNeighbours = ms(timer);
    // The same files again, decoded scaled in this process (their page cache is as warm).
    const double decode = scaledDecodeMs(screen);
    std::printf("time to the grid's first frame: %.1f ms (%zu month groups, %d columns)\n", toGrid, grid->groups().size(),
                grid->geometry().columns());
    const double afterFrame = toScreen - toGrid;
    std::printf("first screen of thumbnails (%zu tiles) after %.0f ms, %.0f ms after the grid's first frame; in-process "
                "scaled decode of those files %.0f ms (ratio %.2f, from the first frame %.2f); the screens around in view "
                "after %.0f ms; load average %s\n",
                screen.size(), toScreen, afterFrame, decode, decode > 0 ? toScreen / decode : 0.0,
                decode > 0 ? afterFrame / decode : 0.0, toNeighbours, qPrintable(loadAverage()));

    std::vector<double> frames, framesCpu;
    QScrollBar* bar = grid->verticalScrollBar();
    // Resting: a screen at a time, so every tile is seen once.
    const int step = std::max(1, rest ? grid->viewport()->height() : grid->viewport()->height() / 2);
    QElapsedTimer all;
    all.start();
    while (bar->value() < bar->maximum()) {
        QElapsedTimer frame;
        frame.start();
        const double cpu = threadCpuMs();
        bar->setValue(std::min(bar->maximum(), bar->value() + step));
        grid->viewport()->repaint();
        frames.push_back(ms(frame));
        framesCpu.push_back(threadCpuMs() - cpu);
        QCoreApplication::processEvents();
        if (rest) {
            QTest::qWait(70);
            settle(*page.thumbnails());
        }
    }
    const double scrolled = ms(all);
    settle(*page.thumbnails());
    const qint64 peak = test::statusKb("VmHWM:");
    const photos::ThumbnailCache& cache = page.thumbnails()->cache();
    std::printf("scrolled %d px in %zu frames (%.0f ms): frame median %.2f ms, p95 %.2f ms, worst %.2f ms\n", bar->maximum(),
                frames.size(), scrolled, percentile(frames, 0.5), percentile(frames, 0.95), percentile(frames, 1.0));
    // A frame's time far above its processor time was spent waiting for a core.
    std::printf("processor time of those frames on the UI thread: median %.2f ms, p95 %.2f ms, worst %.2f ms\n",
                percentile(framesCpu, 0.5), percentile(framesCpu, 0.95), percentile(framesCpu, 1.0));
    std::printf("thumbnail cache: %lld pictures, %lld KiB (bound %lld KiB)\n", qint64(cache.size()), cache.bytes() / 1024,
                cache.maxBytes() / 1024);
    std::printf("peak resident while shown and scrolled: %lld KiB, %lld KiB above the records\n", peak, peak - rssRead);
    std::printf("figures: ratio %.3f, worst frame %.2f ms, p95 %.2f ms\n", decode > 0 ? toScreen / decode : 0.0,
                percentile(frames, 1.0), percentile(frames, 0.95));
    return 0;
}
