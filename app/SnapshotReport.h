#pragma once

#include "platform/SnapshotRun.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace tw {

class ReportScreen;

// The explorer's outputs the screenshot mode asks for, provided by the export and capture
// features. Each writes the file at `path` and tells whether it did; on failure `error` says why.
// This base writes the captures (through the screen's thread capture) and no PDF.
class SnapshotReportOutputs {
public:
    // How an output that takes time reports its end.
    using Written = std::function<void(bool written, const QString& error)>;

    virtual ~SnapshotReportOutputs() = default;
    // PNG of the open conversation.
    virtual void writeShot(ReportScreen& screen, const QString& path, Written done);
    // Report PDF of the current view.
    virtual bool writePdf(ReportScreen& screen, const QString& path, QString* error);
    // Runs the batch of message captures listed at `path` and writes its summary beside it.
    virtual void runBatch(ReportScreen& screen, const QString& path, Written done);
};

// The screenshot mode's prepared actions on an explorer: once it has loaded, the filters and the
// conversation of the settings, then the scroll, the evidence builder, the captures, the batch and,
// after the first frame, the assistant, the answer history and the PDF. Every output it is asked
// for is reported to the run, so a missing one ends it with code 1.
class SnapshotReport : public QObject {
    Q_OBJECT
public:
    // Starts on the screen's `loaded` signal; does nothing outside the mode. Lives as long as the screen.
    static void attach(ReportScreen* screen, SnapshotRun& run, SnapshotReportOutputs* outputs);

private:
    SnapshotReport(ReportScreen* screen, SnapshotRun& run, SnapshotReportOutputs* outputs);
    void start();
    void applyFilters();
    SnapshotReportOutputs& outputs();

    ReportScreen* _screen;
    QPointer<SnapshotRun> _run;
    SnapshotSettings _settings; // a copy: the value is fixed for the run
    SnapshotReportOutputs* _outputs;
    SnapshotReportOutputs _fallback;
};

}
