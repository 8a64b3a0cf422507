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

// The backup's Manifest.db cannot be opened (no permission to read it, ...). Reported under the
// SQLite error's name ("sqlite 14"); its text is a sentence that says which file.
class UnreadableManifestError : public FileSystemError {
public:
    UnreadableManifestError(QString sqliteName, QString path) : FileSystemError(std::move(sqliteName), std::move(path)) {}
    QString name() const override { return message(); }
    QString text() const override;
    void raise() const override { throw *this; }
    UnreadableManifestError* clone() const override { return new UnreadableManifestError(*this); }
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
