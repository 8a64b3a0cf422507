/*
 * Serves an encrypted backup's files out of the cache folder of its keys, under paths built from
 * file ids. A lazy request gets only the path of the future copy; pendingFileId later tells from
 * such a path which file still has to be decrypted.
 */
#include "reader/BackupCryptoContent.h"

#include "crypto/DecryptedCache.h"
#include "crypto/DecryptedCacheCopy.h"
#include "backup/BackupLibrary.h"
#include "backup/Manifest.h"
#include "reader/BackupReadErrors.h"

#include <QFileInfo>

namespace tw {

QString EncryptedBackupContent::manifestDatabase(const QString& backupDir)
{
    // The copy has to exist before the check below, which looks at the folder holding it.
    const QString copy = decryptedManifest(_keys);
    // What does not decrypt to an SQLite database (an empty file, other bytes) is damaged, as in a
    // plain backup.
    if (!manifestDbReadable(QFileInfo(copy).path()))
        throw DamagedBackupError(backupDir);
    return copy;
}

QString EncryptedBackupContent::listedPath(const QString& fileId, const QString&)
{
    return _keys.cachePath(fileId);
}

QString EncryptedBackupContent::readablePath(const QString& fileId, const QString&,
                                             const std::optional<QByteArray>& fileBlob, bool lazy)
{
    return lazy ? _keys.cachePath(fileId) : decryptedCopy(_keys, fileId, fileBlob);
}

std::optional<QString> EncryptedBackupContent::pendingFileId(const QString& path)
{
    if (!DecryptedCache::isInside(path, _keys.cacheDir))
        return std::nullopt;
    const QString id = QFileInfo(path).fileName();
    // The id is checked first, so storedPath is only asked about a valid one.
    if (isValidFileId(id) && isFreshCopy(path, storedPath(_keys.backupDir, id)))
        return std::nullopt;
    return id;
}

EncryptedContentOpener contentOpenerFor(const std::optional<BackupKeys>& keys)
{
    if (!keys)
        return {};
    // The opener owns a copy of the keys and copies them again on each call, so it can outlive
    // `keys` and be called repeatedly with different folders.
    return [keys = *keys](const QString& backupDir) -> std::unique_ptr<BackupContent> {
        BackupKeys own = keys;
        own.backupDir = backupDir;
        return std::make_unique<EncryptedBackupContent>(std::move(own));
    };
}

}
