#pragma once

#include "crypto/BackupKeys.h"

#include <QByteArray>
#include <QString>

namespace tw {

// The keybag and the wrapped manifest key of a backup's Manifest.plist (binary or XML).
struct ManifestPlistKeys {
    QByteArray keybag;
    QByteArray manifestKey;
};

// Iteration counts above this are refused before any derivation runs.
inline constexpr quint32 kMaxKeybagIterations = 100'000'000;

// Throws UnsupportedBackup ("Manifest.plist absent", "trousseau absent", "sauvegarde chiffrée d'un
// ancien format"), FileSystemError or PlistDataError (Base64 that does not decode).
ManifestPlistKeys readManifestPlist(const QString& backupDir);
// The same from the file's bytes.
ManifestPlistKeys parseManifestPlist(const QByteArray& bytes);

// SHA-256 of a keybag, which tells whether held keys still belong to a backup folder.
QByteArray keybagDigest(const QByteArray& keybag);

// Derives the key-encryption key from the password and unwraps the class keys and the manifest key.
// Long-running (two PBKDF2 derivations); call it on a worker. Throws WrongBackupPassword,
// UnsupportedBackup, CryptoError, FileSystemError or PlistFormatError.
BackupKeys unlockBackup(const QString& backupDir, const QString& password, const QString& cacheDir);

}
