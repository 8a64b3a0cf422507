/*
 * Decides from the input alone, without side effects; an unknown encryption setting counts as not
 * encrypting, so a requested encryption still needs its password.
 */
#include "jobs/BackupRule.h"

namespace tw {

bool canStartBackup(const BackupRuleInput& in)
{
    if (in.busy || !in.hasDevice)
        return false;
    if (in.deviceEncrypts == true || !in.encryptionRequested)
        return true;
    return !in.password.trimmed().isEmpty();
}

std::optional<QString> encryptionPasswordFor(const BackupRuleInput& in)
{
    if (!in.encryptionRequested || in.deviceEncrypts == true)
        return std::nullopt;
    return in.password;
}

}
