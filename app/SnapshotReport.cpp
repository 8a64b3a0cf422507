/*
 * Carries out the prepared actions on a report screen and tells the run how its outputs ended. The
 * constructor announces the slow outputs, then waits: the screen's loaded signal starts the
 * filters and timed actions, while failed turns the announced outputs into failures. Shots and
 * batches give their result later through a callback, the PDF at once by its return value.
 */
#include "SnapshotReport.h"

#include "screens/capture/BatchCapture.h"
#include "screens/ReportScreen.h"
#include "screens/ReportExports.h"
#include "screens/capture/ThreadShot.h"
#include "screens/report/ThreadPane.h"
#include "screens/report/ThreadView.h"

#include <QTimer>

#include <array>

namespace tw {

// The result reaches the caller through done, so returning from here does not mean that the file
// exists.
void SnapshotReportOutputs::writeShot(ReportScreen& screen, const QString& path, Written done)
{
    writeThreadShot(*screen.capture(), path, std::move(done));
}

bool SnapshotReportOutputs::writePdf(ReportScreen& screen, const QString& path, QString* error)
{
    return report::ReportExports::writePdf(screen, path, error);
}

void SnapshotReportOutputs::runBatch(ReportScreen& screen, const QString& path, Written done)
{
    (new BatchCapture(&screen, screen.capture(), path, std::move(done)))->start();
}

void SnapshotReport::attach(ReportScreen* screen, SnapshotRun& run, SnapshotReportOutputs* outputs)
{
    if (!run.modeOn())
        return;
    // The screen becomes the parent in the constructor and deletes this object with itself.
    new SnapshotReport(screen, run, outputs);
}

SnapshotReport::SnapshotReport(ReportScreen* screen, SnapshotRun& run, SnapshotReportOutputs* outputs)
    : QObject(screen)
    , _screen(screen)
    , _run(&run)
    , _settings(run.settings())
    , _outputs(outputs)
{
    // The explorer's outputs are under way from the start: a slow load must not end the run first.
    const SnapshotSettings& zq = _settings;
    // The pointers lead into _settings, the member copy, so they still hold when the failed
    // handler reads them later. Without snapshotEvidence() the two evidence entries are null, and
    // both loops skip them.
    const std::array<std::pair<const char*, const std::optional<QString>*>, 4> expected = {{
        {"ZQ_SHOT", &zq.snapshotShot()},
        {"ZQ_BATCH", &zq.snapshotBatch()},
        {"ZQ_EVIDENCE_LIST", zq.snapshotEvidence() ? &zq.snapshotEvidenceList() : nullptr},
        {"ZQ_EVIDENCE_PDF", zq.snapshotEvidence() ? &zq.snapshotEvidencePdf() : nullptr},
    }};
    // Two tests: the pointer is set, and the optional holds a value. An optional with an empty
    // string still counts as asked for.
    for (const auto& [variable, path] : expected)
        if (path && *path)
            run.underway(variable);
    connect(screen, &ReportScreen::loaded, this, &SnapshotReport::start);
    // The array is captured by value because it is local to the constructor, which has returned by
    // the time the signal comes.
    connect(screen, &ReportScreen::failed, this, [this, expected] {
        for (const auto& [variable, path] : expected)
            if (path && *path && _run)
                _run->fail(variable, **path, QStringLiteral("the backup could not be loaded"));
    });
}

void SnapshotReport::applyFilters()
{
    const SnapshotSettings& zq = _settings;
    _screen->update([&](ReportScreenState& s) {
        report::ReportFilters& f = s.filters;
        if (zq.snapshotKind())
            f.kindFilter = *zq.snapshotKind();
        // Two steps can come up empty: no category was given, or categoryOf() does not know the
        // name. Either way the filter stays as it was.
        if (const auto category = zq.snapshotCat() ? categoryOf(*zq.snapshotCat()) : std::nullopt)
            f.category = *category;
        // The state holds days: a date-time counts for its local day.
        if (zq.snapshotFrom())
            f.from = zq.snapshotFrom()->toLocalTime().date();
        // For example, 02:00 UTC on the 10th counts as the 9th at UTC-5.
        if (zq.snapshotTo())
            f.to = zq.snapshotTo()->toLocalTime().date();
        if (zq.snapshotSearch())
            f.query = *zq.snapshotSearch();
        if (const auto& wanted = zq.snapshotConvo()) {
            // Cleared before the search, so without a matching title no earlier choice stays open.
            s.openKey.reset();
            for (const report::Convo* c : s.convos())
                if (c->title.contains(*wanted)) {
                    s.openKey = c->key;
                    break;
                }
        }
    });
}

// Runs once the screen has loaded, as the filters look through its conversations. The timers have
// this object as context, so none fires after the screen has deleted it.
void SnapshotReport::start()
{
    const SnapshotSettings& zq = _settings;
    applyFilters();
    ReportScreen* screen = _screen;
    if (const auto scroll = zq.snapshotScroll())
        QTimer::singleShot(2000, this, [screen, d = *scroll] {
            // The screen may have moved on in the two seconds since the load, so the scroll
            // applies only if messages are showing.
            if (screen->state().isMessaging() && screen->body() == ReportScreen::Body::Messages)
                screen->threadPane()->view()->setDistanceFromBottom(d);
        });
    if (const auto& shot = zq.snapshotShot())
        QTimer::singleShot(5000, this, [this, path = *shot] {
            // The callback captures the run and the path rather than this, so a shot that finishes
            // after the screen is gone can still be reported.
            outputs().writeShot(*_screen, path, [run = _run, path](bool written, const QString& error) {
                if (run)
                    written ? run->written("ZQ_SHOT") : run->fail("ZQ_SHOT", path, error);
            });
        });
    if (zq.snapshotEvidence())
        QTimer::singleShot(2000, this, [screen] { emit screen->evidenceRequested(); });
    if (const auto& batch = zq.snapshotBatch())
        QTimer::singleShot(3000, this, [this, path = *batch] {
            outputs().runBatch(*_screen, path, [run = _run, path](bool written, const QString& error) {
                if (!run)
                    return;
                // A failed batch returns here and so never reaches finish(0) below, which would
                // report success.
                if (!written) {
                    run->fail("ZQ_BATCH", path, error);
                    return;
                }
                // A batch ends the run as soon as its summary is written.
                run->written("ZQ_BATCH");
                // Comes after written(), so the batch is already recorded when the run ends.
                run->finish(0);
            });
        });
    // After the next frame, in this order.
    QTimer::singleShot(0, this, [this, screen, ask = zq.snapshotAsk(), history = zq.snapshotAiHistory(), pdf = zq.snapshotPdf()] {
        // With "-" the assistant opens on an empty question; "hello" would be passed on as
        // "hello".
        if (ask)
            emit screen->assistantRequested(*ask == QLatin1String("-") ? QString() : *ask);
        if (history)
            emit screen->aiHistoryRequested();
        if (pdf && _run) {
            QString error;
            // The PDF is written within this call, so the run pointer tested above needs no second
            // check in a callback.
            if (outputs().writePdf(*screen, *pdf, &error))
                _run->written("ZQ_PDF");
            else
                _run->fail("ZQ_PDF", *pdf, error);
        }
    });
}

SnapshotReportOutputs& SnapshotReport::outputs()
{
    // The fallback is a member, not a local, so the reference stays valid after this returns.
    return _outputs ? *_outputs : _fallback;
}

}
