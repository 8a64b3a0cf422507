/*
 * Derives a backup's keys from its password. unlockBackup reads the keybag and wrapped manifest
 * key from Manifest.plist, derives a key-encryption key with PBKDF2, unwraps the class keys with
 * it, and then unwraps the manifest key with one of those. Each stage needs the result of the one
 * before, and intermediate secrets are wiped once used. Structural faults end in
 * UnsupportedBackup, a class key that does not unwrap in WrongBackupPassword.
 */
#include "crypto/KeybagUnlock.h"

#include "platform/Crypto.h"
#include "platform/CryptoKeyWrap.h"
#include "platform/RegularFile.h"
#include "errors/FileSystemError.h"
#include "crypto/Keybag.h"
#include "formats/Plist.h"
#include "formats/PlistFormatError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <optional>

namespace tw {

namespace {

std::optional<QByteArray> bytesOf(const PlistValue& root, const char* key)
{
    const auto v = root.value(QString::fromLatin1(key));
    if (!v || !v->isBytes())
        return std::nullopt;
    return v->toBytes();
}

}

ManifestPlistKeys parseManifestPlist(const QByteArray& bytes)
{
    PlistValue root;
    try {
        root = parsePlist(bytes);
    } catch (const PlistDataError&) {
        throw;
    } catch (const PlistFormatError&) {
        // Not a property list: it holds no keybag.
    }
    const std::optional<QByteArray> keybag = bytesOf(root, "BackupKeyBag");
    const std::optional<QByteArray> manifestKey = bytesOf(root, "ManifestKey");
    if (!keybag)
        throw UnsupportedBackup(QStringLiteral("trousseau absent"));
    // 4 bytes of protection class come first, then at least 8 bytes of wrapped key; unlockBackup
    // slices at 4 relying on this check.
    if (!manifestKey || manifestKey->size() < 12)
        throw UnsupportedBackup(QStringLiteral("sauvegarde chiffrée d'un ancien format"));
    return {*keybag, *manifestKey};
}

ManifestPlistKeys readManifestPlist(const QString& backupDir)
{
    QFile file(QDir(backupDir).filePath(QStringLiteral("Manifest.plist")));
    // Only a regular file of the folder itself; a link or a pipe counts as missing.
    if (!platform::isRegularFileInside(file.fileName(), backupDir))
        throw UnsupportedBackup(QStringLiteral("Manifest.plist absent"));
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("Manifest.plist illisible"), file.fileName());
    return parseManifestPlist(file.readAll());
}

QByteArray keybagDigest(const QByteArray& keybag)
{
    return QCryptographicHash::hash(keybag, QCryptographicHash::Sha256);
}

BackupKeys unlockBackup(const QString& backupDir, const QString& password, const QString& cacheDir)
{
    const ManifestPlistKeys plist = readManifestPlist(backupDir);
    const Keybag bag = Keybag::parse(plist.keybag);

    const auto salt = bag.attribute("SALT");
    const quint32 iter = bag.integer("ITER");
    const quint32 dpic = bag.integer("DPIC");
    const auto dpsl = bag.attribute("DPSL");
    // An iteration count of 0 also stands for an ITER record that is absent or not 4 bytes long.
    if (!salt || iter == 0)
        throw UnsupportedBackup(QStringLiteral("trousseau incomplet"));
    // Checked before any derivation, so a hostile count cannot keep a worker busy for hours.
    if (iter > kMaxKeybagIterations || dpic > kMaxKeybagIterations)
        throw UnsupportedBackup(QStringLiteral("trousseau invalide"));

    QByteArray secret = password.toUtf8();
    // With DPSL and a nonzero DPIC the password goes through SHA-256 first, and that result
    // replaces it as input to the SHA-1 round. Otherwise the SHA-1 round takes the password
    // itself.
    if (dpsl && dpic != 0) {
        QByteArray first = pbkdf2(Prf::sha256, secret, *dpsl, dpic);
        wipe(secret);
        secret = std::move(first);
    }
    QByteArray kek = pbkdf2(Prf::sha1, secret, *salt, iter);
    wipe(secret);

    BackupKeys keys;
    keys.backupDir = backupDir;
    keys.cacheDir = cacheDir;
    keys.keybagDigest = keybagDigest(plist.keybag);
    try {
        for (const KeybagEntry& entry : bag.entries) {
            // Only keys wrapped with the password can be opened here. The flag is bit 2, so a WRAP
            // of 2 or 3 is used and 1 is skipped.
            if (!entry.wpky || !entry.wrappedWithPassword())
                continue;
            std::optional<QByteArray> classKey = aesUnwrap(kek, *entry.wpky);
            // The unwrap is the only test of the password, and one failing entry rejects the whole
            // unlock.
            if (!classKey)
                throw WrongBackupPassword();
            // When two entries name the same class the later one wins, and the earlier key is
            // wiped before it is replaced.
            QByteArray& slot = keys.classKeys[entry.protectionClass()];
            wipe(slot);
            slot = std::move(*classKey);
        }
        wipe(kek);
        if (keys.classKeys.isEmpty())
            throw UnsupportedBackup(QStringLiteral("aucune clé dans le trousseau"));

        // This class number is little-endian, unlike the integers in the keybag: 04 00 00 00 is
        // class 4.
        const quint32 manifestClass = qFromLittleEndian<quint32>(plist.manifestKey.constData());
        const auto classKey = keys.classKeys.constFind(manifestClass);
        std::optional<QByteArray> manifestKey;
        if (classKey != keys.classKeys.constEnd())
            manifestKey = aesUnwrap(*classKey, QByteArrayView(plist.manifestKey).sliced(4));
        if (!manifestKey)
            throw UnsupportedBackup(QStringLiteral("clé de l'index illisible"));
        keys.manifestKey = std::move(*manifestKey);
    } catch (...) {
        wipe(kek);
        for (QByteArray& k : keys.classKeys)
            wipe(k);
        throw;
    }
    // Comes last because it collects the key buffers present at this moment; a key set afterwards
    // would not be wiped.
    keys.wipeWhenReleased();
    return keys;
}

}
