#pragma once

#include "errors/FileSystemError.h"

namespace tw {

// The folder holds no backup ("Aucune sauvegarde trouvée"). Reported under FileSystemError's name.
class NoBackupError : public FileSystemError {
    TW_ERROR_TYPE(NoBackupError, "FileSystemError")
public:
    explicit NoBackupError(QString path) : FileSystemError(QStringLiteral("Aucune sauvegarde trouvée"), std::move(path)) {}
    QString text() const override;
};

// The backup is encrypted and was not unlocked ("Sauvegarde chiffrée").
class EncryptedBackupError : public FileSystemError {
    TW_ERROR_TYPE(EncryptedBackupError, "FileSystemError")
public:
    explicit EncryptedBackupError(QString path) : FileSystemError(QStringLiteral("Sauvegarde chiffrée"), std::move(path)) {}
    QString text() const override;
};

// The backup's Manifest.db is not an SQLite database and Manifest.plist does not say the backup is
// encrypted ("Sauvegarde endommagée").
class DamagedBackupError : public FileSystemError {
    TW_ERROR_TYPE(DamagedBackupError, "FileSystemError")
public:
    explicit DamagedBackupError(QString path) : FileSystemError(QStringLiteral("Sauvegarde endommagée"), std::move(path)) {}
    QString text() const override;
};

}
