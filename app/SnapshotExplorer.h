#pragma once

#include "platform/SnapshotSettings.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace tw {

class ReportScreen;

// The explorer's outputs the screenshot mode asks for, provided by the export and capture
// features. Each writes the file at `path` and returns whether it did; on failure `error` says why.
// This base writes nothing.
class SnapshotExplorerOutputs {
public:
    virtual ~SnapshotExplorerOutputs() = default;
    // PNG of the open conversation.
    virtual bool writeShot(ReportScreen& screen, const QString& path, QString* error);
    // Report PDF of the current view.
    virtual bool writePdf(ReportScreen& screen, const QString& path, QString* error);
    // Runs the batch of message captures listed at `path` and writes its summary beside it.
    virtual bool runBatch(ReportScreen& screen, const QString& path, QString* error);
};

// The screenshot mode's prepared actions on an explorer: once it has loaded, the filters and the
// conversation of the settings, then the scroll, the evidence builder, the captures, the batch and,
// after the first frame, the assistant, the answer history and the PDF. Every output it is asked
// for is reported to SnapshotMode, so a missing one ends the run with code 1.
class SnapshotExplorer : public QObject {
    Q_OBJECT
public:
    // Starts on the screen's `loaded` signal; does nothing outside the mode. Lives as long as the screen.
    static void attach(ReportScreen* screen, const SnapshotSettings& settings, SnapshotExplorerOutputs* outputs);

private:
    SnapshotExplorer(ReportScreen* screen, const SnapshotSettings& settings, SnapshotExplorerOutputs* outputs);
    void start();
    void applyFilters();
    void write(const char* variable, const QString& path,
               bool (SnapshotExplorerOutputs::*output)(ReportScreen&, const QString&, QString*));

    ReportScreen* _screen;
    SnapshotSettings _settings; // a copy: the value is fixed for the run
    SnapshotExplorerOutputs* _outputs;
};

}
