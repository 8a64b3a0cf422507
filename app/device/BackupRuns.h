#pragma once

#include "device/DeviceLinkContext.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tw::device {

// Receives percentages from 0 to 100, each above the one before.
using ProgressCallback = std::function<void(int)>;

// The outcome of turning backup encryption off; `reason` says why it failed.
struct EncryptionOffResult {
    bool ok = false;
    std::optional<QString> reason;

    bool operator==(const EncryptionOffResult&) const = default;
};

// These block the calling thread (a worker; see DeviceLink.h) until the tool has ended. A backup
// password never appears on a command line: the tool reads it from BACKUP_PASSWORD.

// Makes a full backup into `destination`, turning encryption on first when a password is given.
// Returns the folder that now holds the device's backup. Throws ToolError, BackupRunError when
// encryption cannot be turned on, BackupError when the backup run fails.
QString createBackup(const DeviceLinkContext& context, const QString& destination, std::optional<qint64> usedBytes,
                     const std::optional<QString>& password, const ProgressCallback& progress,
                     const std::optional<QString>& udid);

// Restores the backup in `backupDir` to the device after checking, in order: a Manifest.db, the
// device connected, Find My off, a password for an encrypted backup. Throws BackupRunError with
// the catalog text of the first failed check or of a failed run.
void restoreBackup(const DeviceLinkContext& context, const QString& backupDir, const QString& udid,
                   const ProgressCallback& progress, const std::optional<QString>& password);

// Turns encryption off and judges by the device's setting read afterwards. The tool is killed
// when it has not ended within the context's time-out. Throws only ToolError and ToolStartError.
EncryptionOffResult disableBackupEncryptionDetailed(const DeviceLinkContext& context, const QString& udid,
                                                    const QString& password);

// Turns encryption on with `password`; a refusal because it is already on counts as done.
// Throws BackupRunError with `backupEncryptionFailed` otherwise.
void setEncryption(const DeviceLinkContext& context, const QString& toolPath, const std::optional<QString>& udid,
                   const QString& password);

// How a tool run ended: its exit code and the highest percentage it reported (0 when none).
struct ProgressRunEnd {
    int exitCode = 0;
    int percent = 0;
};

// Runs the tool with `environment` as its whole environment and reports the rising overall
// percentage. Throws ToolStartError when it cannot be started.
ProgressRunEnd runWithProgress(const QString& toolPath, const QStringList& arguments,
                               const QProcessEnvironment& environment, const ProgressCallback& progress);

// Free bytes of the drive holding `path`; none when unknown.
std::optional<qint64> freeDiskSpace(const QString& path);

// Shown by the restore dialog while Find My is on.
QString findMyMessage(const l10n::AppLocalizations& catalog = l10n::tr());

// The environment with the backup password as the tool reads it, and no other password variable.
QProcessEnvironment withBackupPassword(QProcessEnvironment environment, const QString& password);

}
