// bench_stalls [--rows N] [--backups N] [--files N] [--dir DIR]
// The longest gap between two turns of the window's event loop while the explorer writes the CSV
// of one conversation of N messages (default 1,000,000) through its CSV button, and while the home
// screen lists a backup folder of N backups (default 6) of N files each (default 50,000; made under
// DIR, kept for the next run). The listing is also timed done at once, as a measure of the stall
// it would be on the window's thread. Prints the machine's load average with each figure.

#include "BenchRun.h"
#include "bench_load.h"
#include "widgets/Toolkit.h"
#include "backup/BackupLibrary.h"
#include "l10n/Catalog.h"
#include "platform/SnapshotSettings.h"
#include "records/RecordWords.h"
#include "screens/ReportScreen.h"
#include "home/HomeScreenState.h"
#include "screens/ReportExports.h"
#include "support/FakeFileDialogs.h"
#include "widgets/OverlayHost.h"
#include "widgets/SnackBarHost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace tw;

namespace {

// Turns the event loop until `done`, and gives the longest time between two turns in ms.
double longestGap(const std::function<void()>& start, const std::function<bool()>& done, double* elapsedMs)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer turn;
    // A zero interval makes the timer fire once each time the loop comes round, so the distance
    // between two timeouts is the time one turn took. Timeouts at 3, 5 and 45 ms give a longest
    // gap of 40 ms.
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    turn.start();
    // The clock and the timer run before the work begins, so what start() does before it returns
    // counts in the first gap, measured from 0.
    start();
    // There is no time limit here: the caller's condition has to become true through events
    // handled in this loop.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    turn.stop();
    // The condition can turn true before the timer fires again, so the stretch since the last
    // timeout is counted too. The same reading gives the total time.
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    *elapsedMs = double(now) / 1e6;
    return double(longest) / 1e6;
}

// Builds n messages with one contact, so that they form a single conversation. The dates are made
// from the index without regard to order: i = 100 gives 2024-05-09 10:01:40, while i = 101 falls
// in June. Days stop at 28, which exists in every month.
BackupResult conversation(qint64 n)
{
    BackupResult r;
    r.sms.reserve(size_t(n));
    for (qint64 i = 0; i < n; ++i) {
        SmsRecord m;
        m.datetime = QStringLiteral("2024-%1-%2 10:%3:%4")
                         .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                         .arg(1 + i / 12 % 28, 2, 10, QLatin1Char('0'))
                         .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                         .arg(i % 60, 2, 10, QLatin1Char('0'));
        // One message in three is sent, beginning with the first.
        m.direction = i % 3 ? MessageDirection::Received : MessageDirection::Sent;
        m.contact = m.handle = QStringLiteral("+33612345678");
        m.text = QStringLiteral("message %1, on se voit demain au café ?").arg(i);
        r.sms.push_back(std::move(m));
    }
    return r;
}

// Shows a report screen fed from memory, opens its one conversation and times the export from the
// call to the snack bar's message. Loading and opening happen before the clock starts, so only the
// export is measured.
void csvFigure(qint64 rows, const QString& dir)
{
    // The loader's functions must be copyable, so the lambda holds the records by shared pointer
    // and copying it does not copy them.
    auto shared = std::make_shared<BackupResult>(conversation(rows));
    ReportLoader loader;
    loader.findDir = [](const QString& path) { return std::optional<QString>(path); };
    loader.keysFor = [](const QString&) { return EncryptedContentOpener(); };
    // The records are moved out, not copied, which leaves the shared result spent: this loader can
    // serve one read only.
    loader.read = [shared](const QString&, const EncryptedContentOpener&) { return std::move(*shared); };
    QWidget surface;
    surface.resize(1200, 800);
    auto* overlays = new OverlayHost(&surface);
    auto* snacks = new SnackBarHost(overlays);
    auto* screen = new ReportScreen(QStringLiteral("/backup"), QStringLiteral("iPhone"), [] {}, loader, &surface);
    screen->resize(1200, 800);
    auto* exports = report::ReportExports::attach(screen);
    surface.show();
    // The conversation can be chosen only once the loaded data has reached the screen's state.
    while (!screen->state().data)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The key has to be the handle that conversation() gives its messages.
    screen->update([](ReportScreenState& s) { s.chooseConvo(QStringLiteral("+33612345678")); });
    // A few turns let the events that the choice has queued run now, so that they do not count as
    // the export's gaps.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    test::FakeFileDialogs dialogs;
    dialogs.file = QDir(dir).filePath(QStringLiteral("big.csv"));
    // Taken before the export, so the figure tells how busy the machine was without the export's
    // own work.
    const double load = bench::loadAverage();
    double elapsed = 0;
    // The end is recognised by the English text of the message, which depends on the language set
    // in main().
    const double gap = longestGap([exports] { exports->exportCsv(); },
                                  [snacks] { return snacks->currentText().startsWith(QLatin1String("CSV exported")); }, &elapsed);
    std::printf("CSV of %lld rows: longest event-loop gap %.1f ms over %.0f ms (%.1f MB written), load %.1f\n", qint64(rows), gap,
                elapsed, double(QFile(*dialogs.file).size()) / 1e6, load);
    std::fflush(stdout);
}

// backups/backup/<udid>/Manifest.db, Info.plist and `files` small files in 256 folders.
QString makeBackups(const QString& root, int backups, int files)
{
    const QString out = QDir(root).filePath(QStringLiteral("stalls-%1x%2").arg(backups).arg(files));
    // The marker is written last, so a folder without it comes from a run that was cut short; it
    // is removed and made again. The counts are in the folder's name, so other sizes get their own
    // folder.
    const QString done = QDir(out).filePath(QStringLiteral(".complete"));
    if (QFile::exists(done))
        return out;
    QDir(out).removeRecursively();
    // The explicit length keeps the closing zero byte, which belongs to the 16-byte SQLite header.
    // With the 4080 zeros below, the file is 4096 bytes long.
    const QByteArray header("SQLite format 3\0", 16);
    for (int b = 0; b < backups; ++b) {
        const QDir dir(QDir(out).filePath(QStringLiteral("backup/%1").arg(b, 40, 16, QLatin1Char('0'))));
        QDir().mkpath(dir.path());
        QFile manifest(dir.filePath(QStringLiteral("Manifest.db")));
        manifest.open(QIODevice::WriteOnly);
        manifest.write(header + QByteArray(4080, '\0'));
        manifest.close();
        QFile info(dir.filePath(QStringLiteral("Info.plist")));
        info.open(QIODevice::WriteOnly);
        info.write(QStringLiteral("<plist><dict><key>Device Name</key><string>iPhone %1</string><key>Last Backup Date</key>"
                                  "<date>2024-0%1-01T10:00:00Z</date></dict></plist>")
                       .arg(b + 1)
                       .toUtf8());
        info.close();
        for (int f = 0; f < files; ++f) {
            // The folder is the last two hex digits of the file's name: f = 300 goes to folder 2c
            // under a name ending in 12c, with 300 % 97 = 9 bytes in it.
            const QString sub = QStringLiteral("%1").arg(f % 256, 2, 16, QLatin1Char('0'));
            // The first 256 files meet each folder once, so later files find theirs already there.
            if (f < 256)
                QDir().mkpath(dir.filePath(sub));
            QFile file(dir.filePath(sub + QStringLiteral("/%1").arg(f, 40, 16, QLatin1Char('0'))));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(f % 97, 'x'));
        }
    }
    QFile(done).open(QIODevice::WriteOnly);
    return out;
}

// Lists the same folder twice: directly on this thread, for the time and the expected count, then
// through the home screen's state while the event loop's gaps are measured.
void listingFigure(int backups, int files, const QString& root)
{
    const QString out = makeBackups(root, backups, files);
    QElapsedTimer direct;
    direct.start();
    const size_t listed = listBackups(out).size();
    const double directMs = double(direct.nsecsElapsed()) / 1e6;

    HomeServices services;
    // An empty device scan that is ready at once keeps device work out of the figure.
    services.scan = [] { return QtFuture::makeReadyFuture(device::DeviceScan()); };
    services.listBackups = [](const QString& dir) { return tw::listBackups(dir); };
    services.listOnWorker = true;  // as the standard services
    // Ten minutes between polls, so that a repeated poll does not fall within a shorter
    // measurement.
    services.pollIntervalMs = 600000;
    QProcessEnvironment env;
    env.insert(QStringLiteral("ZQ_DIR"), out);
    const SnapshotSettings settings{env};
    HomeScreenState state(services, settings);
    bool changed = false;
    // The signal may come for other changes as well, so each one compares the count, and the wait
    // ends when the state holds as many backups as the direct listing found.
    QObject::connect(&state, &HomeScreenState::changed, [&] { changed = state.backups().size() == listed; });
    const double load = bench::loadAverage();
    double elapsed = 0;
    const double gap = longestGap([&] { state.start(); }, [&] { return changed; }, &elapsed);
    std::printf("Listing %zu backups of %d files: longest event-loop gap %.1f ms over %.0f ms (at once on one thread: %.0f ms), load %.1f\n",
                listed, files, gap, elapsed, directMs, load);
    std::fflush(stdout);
}

}

int main(int argc, char** argv)
{
    using tw::bench::Value;
    tw::bench::checkArguments(argc, argv, "usage: bench_stalls [--rows N] [--backups N] [--files N] [--dir DIR]\n  CSV rows (1000000), backups (6) of N files (50000) listed from DIR\n",
                              {{"--rows", Value::Whole}, {"--backups", Value::Whole}, {"--files", Value::Whole}, {"--dir", Value::Text}});
    const tw::bench::RunFolder runFolder("bench_stalls");
    // The platform is chosen when QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bindToolkit();
    l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
    qint64 rows = 1000000;
    int backups = 6, files = 50000;
    QTemporaryDir tmp;
    // Without --dir the backups go to the temporary folder and vanish with it. The CSV is written
    // there in either case.
    QString dir = tmp.path();
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--backups"))
            backups = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--files"))
            files = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--dir"))
            dir = args[i + 1];
    }
    // A count of 0 skips its figure, so either one can be run alone.
    if (rows > 0)
        csvFigure(rows, tmp.path());
    if (backups > 0)
        listingFigure(backups, files, dir);
    return 0;
}
