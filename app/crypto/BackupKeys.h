#pragma once

#include "errors/Error.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>

namespace tw {

// The unlocked keys of one encrypted backup. Plain values, copied into every worker that reads the
// backup and never changed after creation; the key bytes are wiped when the last copy goes.
struct BackupKeys {
    QString backupDir;             // the backup folder given to the unlock
    QString cacheDir;              // this backup's folder in the decrypted-copy cache
    QMap<quint32, QByteArray> classKeys; // protection class -> unwrapped class key
    QByteArray manifestKey;        // the unwrapped key of Manifest.db
    QByteArray keybagDigest;       // SHA-256 of the keybag the keys were unwrapped from

    // {cacheDir}/{first two characters of fileID}/{fileID}
    QString cachePath(const QString& fileID) const;

    // Wipes classKeys and manifestKey once no copy of these keys is left. Called once, when the
    // keys are complete.
    void wipeWhenReleased();

private:
    std::shared_ptr<const void> _wiper;
};

// The password does not unwrap the backup's class keys.
class WrongBackupPassword : public Error {
    TW_ERROR_TYPE(WrongBackupPassword, "WrongBackupPassword")
public:
    WrongBackupPassword() : Error(QStringLiteral("mot de passe de sauvegarde incorrect")) {}
    QString text() const override;
};

// The backup's Manifest.plist, keybag or keys are missing or malformed. The message says which.
class UnsupportedBackup : public Error {
    TW_ERROR_TYPE(UnsupportedBackup, "UnsupportedBackup")
public:
    using Error::Error;
    QString text() const override;
};

}
