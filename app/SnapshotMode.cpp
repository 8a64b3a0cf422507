#include "SnapshotMode.h"

#include "platform/SnapshotSettings.h"

#include <QCoreApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>
#include <map>

namespace tw {

namespace {

bool& finishedFlag()
{
    static bool flag = false;
    return flag;
}

// Variable → path of the outputs still to be written.
std::map<QString, QString>& pendingOutputs()
{
    static std::map<QString, QString> pending;
    return pending;
}

}

SnapshotKey& snapshotKey()
{
    static SnapshotKey key;
    return key;
}

QImage renderAtPixelRatio2(QWidget* surface)
{
    if (!surface || surface->size().isEmpty())
        return {};
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage image(surface->size() * 2, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    surface->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

bool writeCapture(QWidget* surface, const QString& path, QString* error)
{
    if (!surface) {
        *error = QStringLiteral("no capture surface");
        return false;
    }
    const QImage image = renderAtPixelRatio2(surface);
    if (image.isNull()) {
        *error = QStringLiteral("the surface could not be rendered");
        return false;
    }
    QSaveFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        *error = QStringLiteral("cannot encode the PNG: %1").arg(writer.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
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

void SnapshotMode::expectOutputs(const SnapshotSettings& settings)
{
    const std::pair<const char*, const std::optional<QString>*> outputs[] = {
        {"ZQ_SHOT", &settings.snapshotShot()},
        {"ZQ_PDF", &settings.snapshotPdf()},
        {"ZQ_BATCH", &settings.snapshotBatch()},
        {"ZQ_EVIDENCE_LIST", &settings.snapshotEvidenceList()},
        {"ZQ_EVIDENCE_PDF", &settings.snapshotEvidencePdf()},
    };
    for (const auto& [variable, path] : outputs)
        if (*path)
            pendingOutputs()[QString::fromLatin1(variable)] = **path;
}

void SnapshotMode::written(const char* variable)
{
    pendingOutputs().erase(QString::fromLatin1(variable));
}

void SnapshotMode::fail(const char* variable, const QString& path, const QString& reason)
{
    std::fprintf(stderr, "Tallywick: %s was not written to %s: %s\n", variable, qPrintable(path), qPrintable(reason));
    pendingOutputs().erase(QString::fromLatin1(variable));
    finish(1);
}

void SnapshotMode::finish(int exitCode)
{
    if (finishedFlag())
        return;
    finishedFlag() = true;
    for (const auto& [variable, path] : pendingOutputs()) {
        std::fprintf(stderr, "Tallywick: %s was not written to %s\n", qPrintable(variable), qPrintable(path));
        exitCode = 1;
    }
    pendingOutputs().clear();
    QCoreApplication::exit(exitCode);
}

void SnapshotMode::resetForTesting()
{
    finishedFlag() = false;
    pendingOutputs().clear();
}

bool SnapshotMode::finished()
{
    return finishedFlag();
}

}
