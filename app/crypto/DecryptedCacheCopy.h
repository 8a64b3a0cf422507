#pragma once

#include "crypto/BackupKeys.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tw {

// The protection class and wrapped key of one file, from its keyed-archive `file` blob.
struct FileKeyInfo {
    qint64 protectionClass = 0;  // as stored; the keybag's classes are 32-bit
    QByteArray wrappedKey;
};

// None unless the blob's root object has an integer "ProtectionClass" and an "EncryptionKey" that
// references at least 12 bytes of key data. Throws PlistFormatError for a blob that is no bplist.
std::optional<FileKeyInfo> fileKeyInfo(const QByteArray& blob);

// Decrypts a stored file (AES-CBC from the zero IV, in chunks of at most 4 MiB) into target through a
// temporary file renamed over it, removing a PKCS#7 pad when the end has one, and records the
// source's size and modification time beside it ({target}.source). On any failure the temporary
// file is deleted and target is left as it was.
void decryptFile(const QString& source, const QString& target, QByteArrayView key);

// A decrypted copy can be used while it exists and the size and modification time recorded with it
// equal its source's (or the source is gone). Clocks play no part: sources dated in the future or
// the past are compared the same way.
bool isFreshCopy(const QString& copy, const QString& source);

// The decrypted copy of a file of an encrypted backup, made when missing or stale. A file whose row
// has no usable key information fails (CryptoError): its stored content is ciphertext.
QString decryptedCopy(const BackupKeys& keys, const QString& fileId, const std::optional<QByteArray>& fileBlob);

// {cacheDir}/Manifest.db, decrypted from the backup's Manifest.db when missing or stale.
QString decryptedManifest(const BackupKeys& keys);

}
