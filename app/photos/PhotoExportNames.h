#pragma once

#include <QString>

namespace tw::photos {

// The export folder's name for the catalog's folder text holding the device name: runs of slashes,
// backslashes and colons become "-", then the rest is made a safe single name (reserved and
// control characters, trailing dots, device names), so the folder always lands in the picked one.
QString exportFolderName(const QString& folderText);

// A record's file name as a safe single name inside the export folder (no separators, no ".."),
// keeping its extension however long the name is.
QString exportFileName(const QString& filename);

}
