#pragma once

#include "backup/BackupContent.h"
#include "crypto/BackupKeys.h"
#include "reader/BackupReader.h"

#include <optional>

namespace tw {

// The content of an encrypted backup for Manifest: the decrypted Manifest.db and decrypted copies of
// files in the backup's cache folder, made on first use.
class EncryptedBackupContent final : public BackupContent {
public:
    explicit EncryptedBackupContent(BackupKeys keys) : _keys(std::move(keys)) {}

    QString manifestDatabase(const QString& backupDir) override;
    QString listedPath(const QString& fileId, const QString& storedPath) override;
    QString readablePath(const QString& fileId, const QString& storedPath, const std::optional<QByteArray>& fileBlob,
                         bool lazy) override;
    std::optional<QString> pendingFileId(const QString& path) override;

private:
    BackupKeys _keys;
};

// What readBackupData needs to open the backup of these keys; empty without keys, so that an
// encrypted backup then fails with "Sauvegarde chiffrée".
EncryptedContentOpener contentOpenerFor(const std::optional<BackupKeys>& keys);

}
