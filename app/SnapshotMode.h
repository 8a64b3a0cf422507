#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/SnapshotRun.h"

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

}
