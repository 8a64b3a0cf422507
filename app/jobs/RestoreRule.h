#pragma once

#include "l10n/Catalog.h"

#include <QString>

#include <optional>

namespace tw {

// Why the backup folder may never be restored onto a phone, read from the folder itself: a generated
// sample holds made-up data; a folder is named after its phone's identifier, so one whose name is
// not valid UTF-8 is no phone's. None when the restore may go on to its checks on the device.
std::optional<QString> restoreRefusal(const QString& backupPath, const l10n::AppLocalizations& catalog = l10n::tr());

}
