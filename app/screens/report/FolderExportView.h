#pragma once

#include "exports/FolderExport.h"
#include "widgets/MediaExportDialog.h"

#include <functional>
#include <vector>

class QWidget;

namespace tw::report {

// The texts of one kind of folder export: the folder picker's confirm text and the progress dialog.
struct FolderExportTexts {
    QString pickConfirm;
    QString title;
    QString stop;
    MediaExportDialog::Progress progress;
    QString dialogName;  // the dialog's object name
};

// A folder export as the user meets it: the folder picker (nothing happens when it is cancelled or
// `anchor` is gone meanwhile), then the run behind the progress dialog, whose Stop stops it, then
// `finished` with the window's surface and the outcome once the dialog is closed. The run lives on
// the surface, so that it ends and closes its dialog even when the page that started it goes first.
void exportToFolder(QWidget* anchor, const FolderExportTexts& texts, const QString& folderName,
                    std::vector<exports::FolderExportItem> items,
                    std::function<void(QWidget* surface, const exports::FolderExportOutcome&)> finished);

}
