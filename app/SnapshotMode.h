#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace tw {

class SnapshotRun;

// Renders a widget and its children at pixel ratio 2 (pending layouts are flushed first). A null image
// when it cannot be rendered.
QImage renderAtPixelRatio2(QWidget* surface);

// Writes the capture of the surface as PNG to path, replacing the file; on failure gives the reason.
bool writeCapture(QWidget* surface, const QString& path, QString* error);

// In the screenshot mode: waits ZQ_WAIT seconds, writes the surface (the widget that holds everything
// the window shows, overlays included) to ZQ_SNAPSHOT and ends the run with code 0, or with code 1
// (and a line on stderr) when the capture cannot be made. With ZQ_PAGE=report the capture is of the
// explorer: it waits (two minutes at most) for it to be shown and loaded, and fails the run when
// there is no backup to open or it cannot be loaded. Otherwise nothing.
void takeSnapshot(SnapshotRun& run, QWidget* surface);

}
