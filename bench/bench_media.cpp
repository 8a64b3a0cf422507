// bench_media [--photos N] [--messages M] [--size WxH] [--copies C] [--videos V] [--themed]
// Thumbnails of N photos (default 1,000 JPEGs of 2000x1500) through the media files service with
// the real ffmpeg: wall time and peak memory of this process. Then a thread of M messages (default
// 2,000), each with one photo, scrolled from the newest end to the oldest while the thumbnails load:
// frame times of the repaints (median, 95th percentile, worst), how often a repaint waited for
// another thread (on Linux), and the time of each whole step: the scroll with the layout of the
// rows coming into view, the repaint and the arrivals handled after it. With --themed the window's
// theme is applied (its scroll bars among it); without, the bare style of earlier runs. Then C copies (default 5,000) of those photos into one folder, as an export
// writes them: wall time. Last, thumbnails of V videos (default 20 of 1920x1080, 3 s, H.264 in MP4),
// each asked alone and four at once: the time of one (median, worst) against the deadline of an
// ffmpeg run, with the machine's load average.
// Every figure has the machine's load beside it.

#include "BenchRun.h"
#include "theme/Theme.h"
#include "widgets/Toolkit.h"
#include "l10n/Catalog.h"
#include "media/FfmpegJobs.h"
#include "media/FileCopy.h"
#include "media/MediaFiles.h"
#include "services/ProcessServices.h"
#include "report/ReportModel.h"
#include "screens/report/ThreadMediaFiles.h"
#include "screens/report/ThreadView.h"
#include "records/RecordWords.h"
#include "support/ProcessMemory.h"
#include "bench_load.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#ifdef __linux__
#include <sys/resource.h>
#endif

using namespace tw;

namespace {

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

QString makePhotos(const QString& dir, int n, QSize size)
{
    QImage base(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            base.setPixel(x, y, qRgb((x * 255) / size.width(), (y * 255) / size.height(), (x ^ y) & 0xff));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        base.save(&buffer, "JPEG", 85);
    }
    for (int i = 0; i < n; ++i) {
        const QString id = QStringLiteral("%1photo%2").arg(i % 256, 2, 16, QLatin1Char('0')).arg(i);
        QDir(dir).mkpath(id.left(2));
        QFile f(QDir(dir).filePath(id.left(2) + u'/' + id));
        f.open(QIODevice::WriteOnly);
        f.write(jpeg);
    }
    return dir;
}

QStringList photoPaths(const QString& dir, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i) {
        const QString id = QStringLiteral("%1photo%2").arg(i % 256, 2, 16, QLatin1Char('0')).arg(i);
        out << QDir(dir).filePath(id.left(2) + u'/' + id);
    }
    return out;
}

// How often this thread has waited (given up its core) so far; -1 where it is not known.
long voluntarySwitches()
{
#ifdef __linux__
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) == 0)
        return usage.ru_nvcsw;
#endif
    return -1;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

}

int main(int argc, char** argv)
{
    using tw::bench::Value;
    tw::bench::checkArguments(argc, argv, "usage: bench_media [--photos N] [--messages N] [--copies N] [--videos N] [--size WxH] [--themed]\n"
                              "  photos (1000), messages (2000), copies (5000), videos (20; 0: none), photo size (2000x1500);\n"
                              "  --themed: the window's theme (its scroll bars among it) instead of the bare style\n",
                              {{"--photos", Value::Whole}, {"--messages", Value::Whole}, {"--copies", Value::Whole},
                               {"--videos", Value::Whole}, {"--size", Value::Size}, {"--themed", Value::None}});
    const tw::bench::RunFolder runFolder("bench_media");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bindToolkit();
    if (app.arguments().contains(QStringLiteral("--themed")))
        Theme::instance().apply(Brightness::Light);
    l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
    int photos = 1000, messages = 2000, copies = 5000, videos = 20;
    QSize size(2000, 1500);
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--photos")
            photos = args[i + 1].toInt();
        else if (args[i] == u"--messages")
            messages = args[i + 1].toInt();
        else if (args[i] == u"--copies")
            copies = args[i + 1].toInt();
        else if (args[i] == u"--videos")
            videos = args[i + 1].toInt();
        else if (args[i] == u"--size")
            size = QSize(args[i + 1].section(u'x', 0, 0).toInt(), args[i + 1].section(u'x', 1, 1).toInt());
    }
    QTemporaryDir tmp;
    qputenv("TMPDIR", tmp.path().toUtf8());
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        std::printf("ffmpeg is not installed\n");
        return 1;
    }

    // 1. Thumbnails.
    const QString backup = tmp.filePath(QStringLiteral("backup"));
    makePhotos(backup, std::max(photos, messages), size);
    ProcessServices::reset({.ffmpeg = FfmpegChoice::at(ffmpeg)});
    test::resetPeakMemory();
    const qint64 rssBefore = test::statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    int done = 0, made = 0;
    for (const QString& p : photoPaths(backup, photos))
        media::MediaFiles::thumbnail(p, QStringLiteral("jpg")).then(&app, [&](media::MaybePath r) {
            ++done;
            made += r ? 1 : 0;
        });
    while (done < photos)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("thumbnails: %d photos of %dx%d, %d made, %.0f ms (%.1f ms each), peak RSS %lld KiB (+%lld) %s\n", photos,
                size.width(), size.height(), made, ms(timer), ms(timer) / photos, test::statusKb("VmHWM:"),
                test::statusKb("VmHWM:") - rssBefore, bench::loadNote().c_str());

    // 2. A thread scrolled while its thumbnails load (display copies: the photos themselves).
    BackupResult r;
    const QStringList paths = photoPaths(backup, messages);
    for (int i = 0; i < messages; ++i) {
        SmsRecord m;
        m.datetime = QStringLiteral("2024-03-%1 10:%2:00").arg(1 + i / 1440 % 28, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
        m.direction = i % 3 ? MessageDirection::Received : MessageDirection::Sent;
        m.contact = QStringLiteral("+33600000000");
        m.handle = m.contact;
        m.text = QStringLiteral("Photo");
        m.media = {MediaItem{MediaKind::Image, paths[i], QStringLiteral("jpg"), QString(), {}}};
        r.sms.push_back(std::move(m));
    }
    auto data = report::prepareBackup(std::move(r));
    report::ReportModel model(data.get());
    const report::Convo* convo = model.convos(report::ReportFilters{}).front();
    report::ThreadMediaFiles thumbs(std::make_shared<report::ThreadMediaMemory>());
    report::ThreadView view(&thumbs);
    view.resize(900, 800);
    view.show();
    view.setContent({convo->set, convo->rowIndex, false, false, {}});
    test::resetPeakMemory();
    std::vector<double> frames, steps;
    long waits = 0;
    QElapsedTimer all;
    all.start();
    QScrollBar* bar = view.verticalScrollBar();
    while (bar->value() > 0) {
        QElapsedTimer step;
        step.start();
        bar->setValue(std::max(0, bar->value() - 120));
        QElapsedTimer frame;
        const long waitedBefore = voluntarySwitches();
        frame.start();
        view.viewport()->repaint();
        frames.push_back(ms(frame));
        waits += voluntarySwitches() - waitedBefore;
        QCoreApplication::processEvents();
        steps.push_back(ms(step));
    }
    const double scrolled = ms(all);
    std::printf("thread: %d photo messages scrolled in %zu frames (%.0f ms); frame median %.2f ms, p95 %.2f ms, worst %.2f ms %s\n",
                messages, frames.size(), scrolled, percentile(frames, 0.5), percentile(frames, 0.95),
                percentile(frames, 1.0), bench::loadNote().c_str());
    if (voluntarySwitches() >= 0)
        std::printf("thread: the repaints waited for other threads %.1f times a frame\n",
                    frames.empty() ? 0.0 : double(waits) / double(frames.size()));
    std::printf("thread: each step (scroll, layout, repaint, arrivals) median %.2f ms, p95 %.2f ms, worst %.2f ms %s\n",
                percentile(steps, 0.5), percentile(steps, 0.95), percentile(steps, 1.0), bench::loadNote().c_str());
    std::printf("thread: distance from the bottom at the top %.0f px, peak RSS %lld KiB\n", view.distanceFromBottom(),
                test::statusKb("VmHWM:"));

    // 3. An export's copies, all into one folder.
    const QString out = tmp.filePath(QStringLiteral("export"));
    QDir().mkpath(out);
    QElapsedTimer copying;
    copying.start();
    for (int i = 0; i < copies && !paths.isEmpty(); ++i)
        media::copyFileTo(paths[i % paths.size()], QDir(out).filePath(QStringLiteral("photo-%1.jpg").arg(i)), std::nullopt,
                          media::TargetFolder::MadeByThisRun);
    std::printf("export: %d copies into one folder in %.0f ms (%.3f ms each) %s\n", copies, ms(copying),
                copies > 0 ? ms(copying) / copies : 0.0, bench::loadNote().c_str());

    // 4. Video thumbnails against the deadline of an ffmpeg run.
    const QString clip = tmp.filePath(QStringLiteral("clip.mp4"));
    QProcess make;
    make.start(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=30:duration=3", "-pix_fmt",
                        "yuv420p", "-c:v", "libx264", "-preset", "veryfast", clip});
    if (videos <= 0 || !make.waitForFinished(120000) || make.exitCode() != 0)
        return 0;
    const QByteArray clipBytes = [&] {
        QFile f(clip);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    auto videoPaths = [&](const QString& tag) {
        QStringList out;
        for (int i = 0; i < videos; ++i) {
            const QString id = QStringLiteral("%1%2video%3").arg(i % 256, 2, 16, QLatin1Char('0')).arg(tag).arg(i);
            QDir(backup).mkpath(id.left(2));
            QFile f(QDir(backup).filePath(id.left(2) + u'/' + id));
            f.open(QIODevice::WriteOnly);
            f.write(clipBytes);
            out << f.fileName();
        }
        return out;
    };
    auto timeThumbnails = [&](const QStringList& files, int together) {
        std::vector<double> each;
        int made = 0;
        for (int at = 0; at < files.size(); at += together) {
            std::vector<QElapsedTimer> clocks;
            int left = 0;
            for (int k = at; k < std::min<int>(files.size(), at + together); ++k) {
                clocks.emplace_back();
                clocks.back().start();
                ++left;
                media::MediaFiles::thumbnail(files[k], QStringLiteral("mp4")).then(&app, [&, slot = clocks.size() - 1](media::MaybePath r) {
                    each.push_back(ms(clocks[slot]));
                    made += r ? 1 : 0;
                    --left;
                });
            }
            while (left > 0)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        const double worst = percentile(each, 1.0);
        std::printf("video thumbnails, %d at once: %d of %lld made, median %.0f ms, worst %.0f ms; deadline %d ms, "
                    "%.1fx the worst (load %.1f)\n",
                    together, made, qlonglong(files.size()), percentile(each, 0.5), worst, media::kThumbnailDeadlineMs,
                    worst > 0 ? media::kThumbnailDeadlineMs / worst : 0.0, bench::loadAverage());
    };
    timeThumbnails(videoPaths(QStringLiteral("a")), 1);
    timeThumbnails(videoPaths(QStringLiteral("b")), media::MediaFiles::kThumbnailSlots);
    return 0;
}
