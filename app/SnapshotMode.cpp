#include "SnapshotMode.h"

#include "widgets/WidgetCapture.h"
#include "platform/ReplacingFile.h"
#include "platform/SnapshotSettings.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace tw {

SnapshotKey& snapshotKey()
{
    static SnapshotKey key;
    return key;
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

void takeSnapshot()
{
    const SnapshotSettings& settings = SnapshotSettings::current();
    if (!settings.snapshotPath())
        return;
    const QString path = *settings.snapshotPath();
    QTimer::singleShot(settings.snapshotWait() * 1000, QCoreApplication::instance(), [path] {
        QString error;
        if (!writeCapture(snapshotKey().surface(), path, &error)) {
            std::fprintf(stderr, "Tallywick: screenshot failed: %s\n", qPrintable(error));
            SnapshotMode::finish(1);
            return;
        }
        SnapshotMode::finish(0);
    });
}

}
