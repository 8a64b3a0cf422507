#pragma once

#include <QString>

#include <optional>

namespace tw::device {

// The two questions the backup runs ask about a backup folder. They follow the backup library's
// rules and should give way to its own functions once both live in one place.

// The folder that holds the backup's Manifest.db: `dir`, {dir}/{udid}, or one level below.
std::optional<QString> findBackupFolder(const QString& dir, const std::optional<QString>& udid = std::nullopt);

// Manifest.plist says IsEncrypted true, or Manifest.db is present but not a plain SQLite file.
bool backupIsEncrypted(const QString& dir);

}
