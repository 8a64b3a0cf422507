#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace tw {

class SnapshotSettings;

// The key of the capture surface: the widget that holds everything the window shows, overlays included.
class SnapshotKey {
public:
    void attach(QWidget* surface) { _surface = surface; }
    QWidget* surface() const { return _surface; }

private:
    QPointer<QWidget> _surface;
};

// The one key of this process; the application root attaches its surface to it in every run.
SnapshotKey& snapshotKey();

// Renders a widget and its children at pixel ratio 2 (pending layouts are flushed first). A null image
// when it cannot be rendered.
QImage renderAtPixelRatio2(QWidget* surface);

// Writes the capture of the surface as PNG to path, replacing the file; on failure gives the reason.
bool writeCapture(QWidget* surface, const QString& path, QString* error);

// In the screenshot mode: waits ZQ_WAIT seconds, writes the surface to ZQ_SNAPSHOT and ends the process
// with code 0, or with code 1 (and a line on stderr) when the capture cannot be made. Otherwise nothing.
void takeSnapshot();

// The one way the screenshot mode ends the process; the first call wins. The outputs the settings
// ask for (ZQ_SHOT, ZQ_PDF, ZQ_BATCH, ZQ_EVIDENCE_LIST, ZQ_EVIDENCE_PDF) are expected from the
// start: a run that ends while one of them is not written ends with code 1 and names it on stderr.
struct SnapshotMode {
    // Registers the outputs the settings ask for.
    static void expectOutputs(const SnapshotSettings& settings);
    // The feature behind `variable` has written its output.
    static void written(const char* variable);
    // The writer behind `variable` has started: a successful end of the run waits for it (60 s at most).
    static void underway(const char* variable);
    // It could not: names the variable, the path and the reason on stderr and ends the run with code 1.
    static void fail(const char* variable, const QString& path, const QString& reason);
    static void finish(int exitCode);
    static bool finished();
    static void resetForTesting();
};

}
