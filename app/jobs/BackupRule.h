#pragma once

#include <QString>

#include <optional>

namespace tw {

// What decides whether a backup may start.
struct BackupRuleInput {
    bool busy = false;
    bool hasDevice = false;
    // The chosen device's backup-encryption setting.
    std::optional<bool> deviceEncrypts;
    bool encryptionRequested = false;
    QString password;
};

// No job runs, a device is chosen, and a requested encryption has a non-blank password. A device
// that already encrypts needs no new password, so the switch does not count then (its row is hidden).
bool canStartBackup(const BackupRuleInput& in);

// The password to turn encryption on with: the text as typed while the switch is on and the device
// does not encrypt yet, else none.
std::optional<QString> encryptionPasswordFor(const BackupRuleInput& in);

}
