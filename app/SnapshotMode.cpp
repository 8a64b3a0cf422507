#include "SnapshotMode.h"

#include "widgets/WidgetCapture.h"
#include "platform/ReplacingFile.h"
#include "platform/SnapshotRun.h"

#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace tw {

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
    QTimer::singleShot(settings.snapshotWait() * 1000, &run, [&run, path, surface = QPointer<QWidget>(surface)] {
        QString error;
        if (!writeCapture(surface, path, &error)) {
            std::fprintf(stderr, "Tallywick: screenshot failed: %s\n", qPrintable(error));
            run.finish(1);
            return;
        }
        run.finish(0);
    });
}

}
