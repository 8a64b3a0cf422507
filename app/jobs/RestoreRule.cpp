/*
 * Checks the folder in order and returns the first refusal, so a sample with an undecodable name
 * gets the sample's text.
 */
#include "jobs/RestoreRule.h"

#include "backup/BackupLibrary.h"
#include "platform/OpenableFolder.h"

namespace tw {

std::optional<QString> restoreRefusal(const QString& backupPath, const l10n::AppLocalizations& catalog)
{
    if (isSampleBackup(backupPath))
        return catalog.homeRestoreSampleRefused();
    if (!platform::folderNameIsUtf8(backupPath))
        return catalog.homeRestoreNameRefused();
    return std::nullopt;
}

}
