/*
 * Drives a loaded report screen from the snapshot settings: filters at once, then timed actions,
 * with the assistant, history and PDF on the next pass of the event loop. The object exists only
 * in the screenshot mode and is a child of the screen, so its pending timers end with it. Outputs
 * pass through write(), which reports each result to SnapshotMode.
 */
#include "SnapshotExplorer.h"

#include "SnapshotMode.h"
#include "platform/SnapshotSettings.h"
#include "screens/ReportScreen.h"
#include "screens/report/ThreadPane.h"
#include "screens/report/ThreadView.h"

#include <QTimer>

namespace tw {

namespace {

QString notAvailable()
{
    return QStringLiteral("not available in this build");
}

}

// The base methods refuse by setting the error and returning false, so write() reports an output
// that no subclass provides as failed.
bool SnapshotExplorerOutputs::writeShot(ReportScreen&, const QString&, QString* error)
{
    *error = notAvailable();
    return false;
}

bool SnapshotExplorerOutputs::writePdf(ReportScreen&, const QString&, QString* error)
{
    *error = notAvailable();
    return false;
}

bool SnapshotExplorerOutputs::runBatch(ReportScreen&, const QString&, QString* error)
{
    *error = notAvailable();
    return false;
}

void SnapshotExplorer::attach(ReportScreen* screen, const SnapshotSettings& settings, SnapshotExplorerOutputs* outputs)
{
    if (!settings.modeOn())
        return;
    // Not leaked: the constructor passes the screen to QObject as parent, and the parent deletes
    // it.
    new SnapshotExplorer(screen, settings, outputs);
}

SnapshotExplorer::SnapshotExplorer(ReportScreen* screen, const SnapshotSettings& settings,
                                   SnapshotExplorerOutputs* outputs)
    : QObject(screen)
    , _screen(screen)
    , _settings(settings)
    , _outputs(outputs)
{
    connect(screen, &ReportScreen::loaded, this, &SnapshotExplorer::start);
}

void SnapshotExplorer::applyFilters()
{
    const SnapshotSettings& zq = _settings;
    // All changes go into one update() call. A setting that is absent leaves its field as it was.
    _screen->update([&](ReportScreenState& s) {
        report::ReportFilters& f = s.filters;
        if (zq.snapshotKind())
            f.kindFilter = *zq.snapshotKind();
        if (zq.snapshotCat())
            f.category = *zq.snapshotCat();
        // The state holds days: a date-time counts for its local day.
        if (zq.snapshotFrom())
            f.from = zq.snapshotFrom()->toLocalTime().date();
        // For example, 23:30 UTC on the 1st counts as the 2nd at UTC+2.
        if (zq.snapshotTo())
            f.to = zq.snapshotTo()->toLocalTime().date();
        if (zq.snapshotSearch())
            f.query = *zq.snapshotSearch();
        if (const auto& wanted = zq.snapshotConvo()) {
            // Cleared first, so a text that matches no title leaves no conversation chosen;
            // otherwise the first match in the list wins.
            s.openKey.reset();
            for (const report::Convo* c : s.convos())
                if (c->title.contains(*wanted)) {
                    s.openKey = c->key;
                    break;
                }
        }
    });
}

// The delays all count from the load, not from one another: the scroll and the evidence request
// come at 2 seconds, the batch at 3 and the shot at 5.
void SnapshotExplorer::start()
{
    const SnapshotSettings& zq = _settings;
    applyFilters();
    ReportScreen* screen = _screen;
    if (const auto scroll = zq.snapshotScroll())
        QTimer::singleShot(2000, this, [screen, d = *scroll] {
            // Checked when the timer fires, because the screen may show something else two seconds
            // after the load.
            if (screen->state().isMessaging() && screen->bodyName() == QLatin1String("messages"))
                screen->threadPane()->view()->setDistanceFromBottom(d);
        });
    if (const auto& shot = zq.snapshotShot())
        QTimer::singleShot(5000, this, [this, path = *shot] { write("ZQ_SHOT", path, &SnapshotExplorerOutputs::writeShot); });
    if (zq.snapshotEvidence())
        QTimer::singleShot(2000, this, [screen] { emit screen->evidenceRequested(); });
    if (const auto& batch = zq.snapshotBatch())
        QTimer::singleShot(3000, this, [this, path = *batch] {
            write("ZQ_BATCH", path, &SnapshotExplorerOutputs::runBatch);
            // A batch ends the run as soon as its summary is written.
            SnapshotMode::finish(0);
        });
    // After the next frame, in this order.
    QTimer::singleShot(0, this, [this, screen, ask = zq.snapshotAsk(), history = zq.snapshotAiHistory(), pdf = zq.snapshotPdf()] {
        // A lone "-" opens the assistant with an empty question; other text is passed on as it is.
        if (ask)
            emit screen->assistantRequested(*ask == QLatin1String("-") ? QString() : *ask);
        if (history)
            emit screen->aiHistoryRequested();
        if (pdf)
            write("ZQ_PDF", *pdf, &SnapshotExplorerOutputs::writePdf);
    });
}

void SnapshotExplorer::write(const char* variable, const QString& path,
                             bool (SnapshotExplorerOutputs::*output)(ReportScreen&, const QString&, QString*))
{
    // A local is enough, since the output returns its result before this call ends.
    SnapshotExplorerOutputs fallback;
    SnapshotExplorerOutputs* outputs = _outputs ? _outputs : &fallback;
    QString error;
    // Calling through the member pointer is still virtual, so &SnapshotExplorerOutputs::writeShot
    // runs a subclass's override.
    if ((outputs->*output)(*_screen, path, &error))
        SnapshotMode::written(variable);
    else
        SnapshotMode::fail(variable, path, error);
}

}
