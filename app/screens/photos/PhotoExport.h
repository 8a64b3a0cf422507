#pragma once

#include "records/Records.h"

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace tw::photos {

// What an export needs besides its records.
struct PhotoExportContext {
    QWidget* library = nullptr;          // dialogs and snack bars go to its surface; its end stops a pick
    QString deviceName;
    std::shared_ptr<const void> keep;    // keeps the records alive while the export runs
    std::function<void()> folderEnded;   // after a folder export (its selection is cleared)
};

// Copies the records' files out of the backup byte for byte, with the photo's date as file time.
// `single`: the first present record to a file the user names. Otherwise every present record into
// a new folder "Photos - device" under one the user picks, one after the other, behind a progress
// dialog with Stop, under names made safe and unique; a snack bar tells what happened.
void exportPhotos(const PhotoExportContext& context, const std::vector<const PhotoRecord*>& records, bool single);

}
