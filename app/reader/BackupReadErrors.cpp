/*
 * Fetches each error's sentence from the message catalogue when text() is called, not when the
 * error is made.
 */
#include "reader/BackupReadErrors.h"

#include "l10n/Catalog.h"

namespace tw {

QString NoBackupError::text() const
{
    return l10n::tr().reportNoBackupFound();
}

QString EncryptedBackupError::text() const
{
    return l10n::tr().reportEncryptedBackup();
}

QString DamagedBackupError::text() const
{
    return l10n::tr().reportDamagedBackup();
}

}
