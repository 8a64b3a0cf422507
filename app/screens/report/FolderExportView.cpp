/*
 * Runs a folder export from the picker to the final callback. The picker's callback creates the
 * run, ties it to a progress dialog when the window has an overlay host, and starts it; the run's
 * `finished` signal then closes the dialog, reports the outcome and disposes of the run.
 */
#include "screens/report/FolderExportView.h"

#include "widgets/FileDialogs.h"
#include "widgets/Overlay.h"
#include "widgets/OverlayHost.h"

#include <QPointer>

#include <memory>

namespace tw::report {

void exportToFolder(QWidget* anchor, const FolderExportTexts& texts, const QString& folderName,
                    std::vector<exports::FolderExportItem> items,
                    std::function<void(QWidget* surface, const exports::FolderExportOutcome&)> finished)
{
    QPointer<QWidget> alive(anchor);
    // Shared so that copies of the callback do not copy the items. They are moved out when the run
    // is created, so the callback can serve one pick only.
    auto shared = std::make_shared<std::vector<exports::FolderExportItem>>(std::move(items));
    FileDialogs::current().pickFolder(anchor, texts.pickConfirm, [alive, texts, folderName, shared, finished](std::optional<QString> picked) {
        if (!picked || !alive)
            return;
        OverlayHost* host = OverlayHost::of(alive);
        QWidget* surface = host ? host->surface() : alive.data();
        auto* run = new exports::FolderExport(*picked, folderName, std::move(*shared), surface);
        QPointer<Overlay> overlay;
        if (host) {
            auto* dialog = new MediaExportDialog(run->total(), texts.title, texts.stop, texts.progress);
            dialog->setObjectName(texts.dialogName);
            QObject::connect(dialog, &MediaExportDialog::stopRequested, run, &exports::FolderExport::stop);
            QObject::connect(run, &exports::FolderExport::progressed, dialog, &MediaExportDialog::setProcessed);
            OverlayOptions options;
            // With both ways of dismissing it off, the dialog stays until the run finishes.
            options.barrierDismissible = false;
            options.escapeDismissible = false;
            overlay = host->open(dialog, options);
        }
        QObject::connect(run, &exports::FolderExport::finished, run,
                         [run, overlay, surface = QPointer<QWidget>(surface), finished](const exports::FolderExportOutcome& outcome) {
                             if (overlay)
                                 overlay->close();
                             if (surface && finished)
                                 finished(surface, outcome);
                             // Deferred because this runs inside a signal of the run itself.
                             run->deleteLater();
                         });
        // Started last, so that no progress or finish is signalled before its connections exist.
        run->start();
    });
}

}
