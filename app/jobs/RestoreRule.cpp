#include "jobs/RestoreRule.h"

#include "backup/BackupLibrary.h"

namespace tw {

std::optional<QString> restoreRefusal(const QString& backupPath, const l10n::AppLocalizations& catalog)
{
    if (isSampleBackup(backupPath))
        return catalog.homeRestoreSampleRefused();
    return std::nullopt;
}

}
