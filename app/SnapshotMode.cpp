#include "SnapshotMode.h"

#include "backup/BackupLibrary.h"
#include "home/HomeScreenState.h"
#include "screens/ReportScreen.h"
#include "screens/home/HomeScreen.h"
#include "widgets/WidgetCapture.h"
#include "platform/ReplacingFile.h"
#include "platform/SnapshotRun.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace tw {

namespace {

// How long the capture waits, past ZQ_WAIT, for the explorer asked for (a slow machine, an unlock).
constexpr int kReportCapMs = 120000;
// An explorer that loads late is captured this long after its load, its own prepared actions begun.
constexpr int kSettleMs = 2000;

void failRun(SnapshotRun& run, const QString& reason)
{
    std::fprintf(stderr, "Tallywick: screenshot failed: %s\n", qPrintable(reason));
    run.finish(1);
}

// Whether the home's folder holds a backup the mode may open (an encrypted one only with ZQ_PASSWORD).
bool anyBackupToOpen(const SnapshotSettings& settings, const QString& folder)
{
    for (const BackupListEntry& b : listBackups(folder))
        if (!b.encrypted || settings.snapshotPassword())
            return true;
    return false;
}

// With ZQ_PAGE=report the capture is of the explorer: it waits for one to be shown and loaded, and
// fails the run when there is no backup to open, the backup cannot be loaded, or the cap passes.
class ReportWait : public QObject {
public:
    ReportWait(SnapshotRun& run, QWidget* surface, std::function<void()> capture)
        : QObject(&run)
        , _run(&run)
        , _surface(surface)
        , _capture(std::move(capture))
        , _deadline(kReportCapMs)
    {
        _poll.setInterval(100);
        connect(&_poll, &QTimer::timeout, this, &ReportWait::check);
    }

    void start()
    {
        if (!_run || !_surface)
            return done(_run ? _capture : std::function<void()>());
        if (!_surface->findChild<ReportScreen*>()) {
            auto* home = _surface->findChild<HomeScreen*>();
            const QString folder = home ? home->state().outputDir() : HomeScreenState::defaultOutputDir();
            if (!anyBackupToOpen(_run->settings(), folder))
                return done([this, folder] {
                    failRun(*_run, QStringLiteral("ZQ_PAGE=report: no backup to open in %1").arg(folder));
                });
        }
        check();
        if (!_over)
            _poll.start();
    }

private:
    void check()
    {
        if (_over)
            return;
        if (!_run || !_surface)
            return done(_run ? _capture : std::function<void()>());
        ReportScreen* screen = _surface->findChild<ReportScreen*>();
        if (screen && screen != _seen) {
            _seen = screen;
            // Seen while it loads: the capture comes a little after its load.
            if (screen->body() == ReportScreen::Body::Loading)
                connect(screen, &ReportScreen::loaded, this, [this] { _sinceLoad.start(); });
        }
        if (screen && screen->body() == ReportScreen::Body::Error)
            return done([this] { failRun(*_run, QStringLiteral("ZQ_PAGE=report: the backup could not be loaded")); });
        if (screen && screen->body() != ReportScreen::Body::Loading
            && (!_sinceLoad.isValid() || _sinceLoad.hasExpired(kSettleMs)))
            return done(_capture);
        if (_deadline.hasExpired())
            return done([this] { failRun(*_run, QStringLiteral("ZQ_PAGE=report: the explorer was not shown in time")); });
    }

    void done(const std::function<void()>& then)
    {
        _over = true;
        _poll.stop();
        if (then)
            then();
        deleteLater();
    }

    QPointer<SnapshotRun> _run;
    QPointer<QWidget> _surface;
    std::function<void()> _capture;
    QDeadlineTimer _deadline;
    QTimer _poll;
    QPointer<ReportScreen> _seen;
    QElapsedTimer _sinceLoad;
    bool _over = false;
};

}

QImage renderAtPixelRatio2(QWidget* surface)
{
    return renderAtPixelRatio(surface, 2);
}

bool writeCapture(QWidget* surface, const QString& path, QString* error)
{
    if (!surface) {
        *error = QStringLiteral("no capture surface");
        return false;
    }
    const QByteArray png = pngBytes(renderAtPixelRatio2(surface));
    if (png.isEmpty()) {
        *error = QStringLiteral("the surface could not be rendered");
        return false;
    }
    return replaceFile(path, png, error);
}

void takeSnapshot(SnapshotRun& run, QWidget* surface)
{
    const SnapshotSettings& settings = run.settings();
    if (!settings.snapshotPath())
        return;
    const QString path = *settings.snapshotPath();
    auto capture = [&run, path, surface = QPointer<QWidget>(surface)] {
        QString error;
        if (!writeCapture(surface, path, &error)) {
            failRun(run, error);
            return;
        }
        run.finish(0);
    };
    const bool reportScreen = settings.snapshotPage() == QLatin1String("report");
    QTimer::singleShot(settings.snapshotWait() * 1000, &run, [&run, surface = QPointer<QWidget>(surface), capture, reportScreen] {
        if (reportScreen)
            (new ReportWait(run, surface, capture))->start();
        else
            capture();
    });
}

}
