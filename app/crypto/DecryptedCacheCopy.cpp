/*
 * Turns encrypted backup files into plaintext copies in the cache and reuses them while their
 * source is unchanged. decryptedCopy and decryptedManifest both require a regular source file,
 * return a fresh copy if there is one, and otherwise check the cache root and call decryptFile.
 * The manifest key comes ready in BackupKeys, while a file's own key is read from its blob by
 * fileKeyInfo and unwrapped with its class key. decryptFile leaves a ".source" stamp beside the
 * copy, which isFreshCopy compares on the next request.
 */
#include "crypto/DecryptedCacheCopy.h"

#include "platform/Crypto.h"
#include "platform/CryptoKeyWrap.h"
#include "platform/RegularFile.h"
#include "crypto/DecryptedCache.h"
#include "errors/FileSystemError.h"
#include "backup/Manifest.h"
#include "formats/Plist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstring>
#include <filesystem>

namespace tw {

namespace {

// Gives each decryption in this process its own temporary name, so two of them working on the same
// target don't write into one file. Atomic because decryptions can run on several workers.
std::atomic<quint64> writerCounter{0};

// Deletes the temporary file unless disarmed.
struct PartFile {
    QFile file;
    bool keep = false;
    explicit PartFile(const QString& path) : file(path) {}
    ~PartFile()
    {
        // Closed before the removal, since Windows does not delete a file that is still open.
        file.close();
        if (!keep)
            QFile::remove(file.fileName());
    }
};

qint64 readFully(QFile& f, char* into, qint64 wanted)
{
    // One read may return fewer bytes than asked for, so it repeats until the count is reached.
    // End of file or an error ends it early, and the caller detects that from the smaller result.
    qint64 got = 0;
    while (got < wanted) {
        const qint64 n = f.read(into + got, wanted - got);
        if (n <= 0)
            break;
        got += n;
    }
    return got;
}

std::filesystem::path fsPath(const QString& p)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(p.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(p).toStdString());
#endif
}

// Length of the PKCS#7 pad at the end of the last decrypted chunk, 0 when it has none.
qsizetype padLength(const char* data, qsizetype length)
{
    if (length == 0)
        return 0;
    const int p = static_cast<unsigned char>(data[length - 1]);
    // The last byte gives the pad's length and must be repeated that many times. An end of 05 05
    // 05 05 05 gives 5 and a whole block of 10 hex gives 16, while a final 00 or 11 hex gives 0
    // and the data is kept whole.
    if (p < 1 || p > 16 || p > length)
        return 0;
    for (qsizetype i = length - p; i < length; ++i)
        if (static_cast<unsigned char>(data[i]) != p)
            return 0;
    return p;
}

// Size and modification time (in the file system's own units) of a source, as one line.
std::optional<QByteArray> sourceStamp(const QString& path)
{
    std::error_code ec;
    const auto p = fsPath(path);
    const auto size = std::filesystem::file_size(p, ec);
    if (ec)
        return std::nullopt;
    const auto time = std::filesystem::last_write_time(p, ec);
    if (ec)
        return std::nullopt;
    return QByteArray::number(quint64(size)) + ' ' + QByteArray::number(qint64(time.time_since_epoch().count()));
}

QString stampPath(const QString& copy) { return copy + QStringLiteral(".source"); }

QString cacheRootOf(const BackupKeys& keys)
{
    // cleanPath drops a trailing slash; with one left, path() would return the backup's own folder
    // instead of the root above it.
    return QFileInfo(QDir::cleanPath(keys.cacheDir)).path();
}

}

std::optional<FileKeyInfo> fileKeyInfo(const QByteArray& blob)
{
    const PlistValue root = parseBplist(blob);
    const auto objects = root.value(QStringLiteral("$objects"));
    const auto top = root.value(QStringLiteral("$top"));
    if (!objects || !objects->isList() || !top || !top->isMap())
        return std::nullopt;
    // Objects in a keyed archive refer to each other by index into $objects. An index past the end
    // gives none, so a damaged blob cannot read outside the list.
    const auto ref = [&](const PlistValue& uid) -> std::optional<PlistValue> {
        if (!uid.isUid() || uid.toUid().value >= quint64(objects->size()))
            return std::nullopt;
        return objects->at(qsizetype(uid.toUid().value));
    };
    const auto rootUid = top->value(QStringLiteral("root"));
    const auto file = rootUid ? ref(*rootUid) : std::nullopt;
    if (!file || !file->isMap())
        return std::nullopt;
    const auto keyUid = file->value(QStringLiteral("EncryptionKey"));
    const auto protection = file->value(QStringLiteral("ProtectionClass"));
    if (!keyUid || !keyUid->isUid() || !protection || !protection->isInteger())
        return std::nullopt;
    auto keyData = ref(*keyUid);
    // The key reference leads either straight to the bytes or to a map that holds them under
    // NS.data; both forms end up in keyData.
    if (keyData && keyData->isMap())
        keyData = keyData->value(QStringLiteral("NS.data"));
    // The first 4 bytes are cut off below and the rest is the wrapped key, so 12 bytes leave at
    // least 8 for the unwrap.
    if (!keyData || !keyData->isBytes() || keyData->bytesView().size() < 12)
        return std::nullopt;
    return FileKeyInfo{protection->toInteger(), keyData->bytesView().sliced(4).toByteArray()};
}

void decryptFile(const QString& source, const QString& target, QByteArrayView key)
{
    const QFileInfo targetInfo(target);
    if (!QDir().mkpath(targetInfo.absolutePath()))
        throw FileSystemError(QStringLiteral("dossier de cache impossible à créer"), targetInfo.absolutePath());

    // The temporary file sits in the target's folder, which keeps the final rename within one
    // folder instead of crossing file systems.
    PartFile part(target + QStringLiteral(".part") + QString::number(++writerCounter));
    // Taken before reading: a source that changes meanwhile never matches it afterwards.
    const auto stamp = sourceStamp(source);
    QFile in(source);
    if (!stamp || !in.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("fichier chiffré illisible"), source);
    if (!part.file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileSystemError(QStringLiteral("copie déchiffrée impossible à écrire"), part.file.fileName());
    AesCbc aes(key);

    const qint64 total = in.size();
    if (total % qint64(crypto::kAesBlockSize) != 0)
        throw CryptoError(QStringLiteral("fichier chiffré de taille invalide"));

    const qint64 chunkSize = qint64(crypto::kAesBufferSize);
    // An empty source gives empty buffers and skips the loop, so its copy is an empty file with a
    // stamp.
    QByteArray cipher(qsizetype(qMin(total, chunkSize)), Qt::Uninitialized);
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    QByteArray iv = zeroIv();
    qint64 done = 0;
    while (done < total) {
        const qint64 wanted = qMin(total - done, chunkSize);
        // A source that shrinks while it is read is refused rather than cached half-decrypted.
        if (readFully(in, cipher.data(), wanted) != wanted)
            throw CryptoError(QStringLiteral("fichier chiffré de taille invalide"));
        const QByteArrayView chunk(cipher.constData(), qsizetype(wanted));
        aes.decryptInto(chunk, iv, plain.data());
        // In CBC each block is chained to the ciphertext block before it. The last 16 ciphertext
        // bytes of this chunk therefore become the IV of the next, and have to be saved before the
        // next read overwrites cipher.
        std::memcpy(iv.data(), chunk.data() + chunk.size() - 16, 16);
        done += wanted;
        qsizetype keep = chunk.size();
        // Only the last chunk can end in a pad; the same bytes at the end of an earlier chunk are
        // file content and stay.
        if (done == total)
            keep -= padLength(plain.constData(), keep);
        if (part.file.write(plain.constData(), keep) != keep)
            throw FileSystemError(QStringLiteral("copie déchiffrée impossible à écrire"), part.file.fileName());
    }
    crypto::wipe(plain.data(), std::size_t(plain.size()));
    aes.close();
    in.close();
    if (!part.file.flush())
        throw FileSystemError(QStringLiteral("copie déchiffrée impossible à écrire"), part.file.fileName());
    part.file.close();

    // The old stamp goes first, so a copy replaced below never passes for the earlier source.
    QFile::remove(stampPath(target));
    std::error_code ec;
    std::filesystem::rename(fsPath(part.file.fileName()), fsPath(target), ec);
    if (ec && !QFileInfo::exists(target))
        throw FileSystemError(QStringLiteral("copie déchiffrée impossible à écrire"), target);
    // When the rename failed over an existing target (held open elsewhere), that copy stands
    // unstamped, so it is decrypted again next time.
    part.keep = !ec;
    // The stamp is written only once the new copy is in place. If it can't be written, the copy is
    // still usable now, but isFreshCopy will not match it and the next request decrypts again.
    if (!ec) {
        QFile out(stampPath(target));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(*stamp);
    }
}

bool isFreshCopy(const QString& copy, const QString& source)
{
    if (!QFileInfo(copy).isFile())
        return false;
    // With the source gone there is nothing to compare or decrypt again, so an existing copy
    // counts as fresh even without a stamp.
    if (!QFileInfo::exists(source))
        return true;
    const auto current = sourceStamp(source);
    QFile recorded(stampPath(copy));
    // A stamp is at most 41 characters, two numbers of up to 20 and a space, so 64 bytes read all
    // of it and still show extra content as a mismatch.
    return current && recorded.open(QIODevice::ReadOnly) && recorded.read(64) == *current;
}

QString decryptedCopy(const BackupKeys& keys, const QString& fileId, const std::optional<QByteArray>& fileBlob)
{
    if (!isValidFileId(fileId))
        throw FileSystemError(QStringLiteral("identifiant de fichier invalide"), fileId);
    const QString stored = storedPath(keys.backupDir, fileId);
    const QString cached = keys.cachePath(fileId);
    // Only a regular file of the backup; a link or a pipe counts as missing content.
    if (!platform::isRegularFileInside(stored, keys.backupDir))
        throw FileSystemError(QStringLiteral("fichier chiffré illisible"), stored);
    // Returned before the blob is looked at, so a missing or unusable blob matters only when a
    // decryption is needed.
    if (isFreshCopy(cached, stored))
        return cached;

    const auto info = fileBlob ? fileKeyInfo(*fileBlob) : std::nullopt;
    if (!info)
        throw CryptoError(QStringLiteral("clé de fichier absente"));
    const qint64 protection = info->protectionClass;
    // The range is checked before the cast because quint32 would wrap: 4294967299 would become 3
    // and select the key of another class.
    const auto classKey = protection >= 0 && protection <= qint64(UINT32_MAX) ? keys.classKeys.constFind(quint32(protection))
                                                                            : keys.classKeys.constEnd();
    if (classKey == keys.classKeys.constEnd())
        throw UnsupportedBackup(QStringLiteral("classe de protection %1 absente").arg(info->protectionClass));
    std::optional<QByteArray> fileKey = aesUnwrap(*classKey, info->wrappedKey);
    if (!fileKey)
        throw CryptoError(QStringLiteral("clé de fichier illisible"));

    // Must come before decryptFile, whose mkpath would otherwise create a missing root with
    // default permissions.
    DecryptedCache::ensurePrivateRoot(cacheRootOf(keys));
    try {
        decryptFile(stored, cached, *fileKey);
    } catch (...) {
        // The unwrapped file key is overwritten on both ways out, here and after a successful
        // decryption.
        wipe(*fileKey);
        throw;
    }
    wipe(*fileKey);
    return cached;
}

QString decryptedManifest(const BackupKeys& keys)
{
    const QString source = QDir(keys.backupDir).filePath(QStringLiteral("Manifest.db"));
    const QString copy = QDir(keys.cacheDir).filePath(QStringLiteral("Manifest.db"));
    if (!platform::isRegularFileInside(source, keys.backupDir))
        throw FileSystemError(QStringLiteral("Manifest.db absent"), keys.backupDir);
    if (isFreshCopy(copy, source))
        return copy;
    DecryptedCache::ensurePrivateRoot(cacheRootOf(keys));
    decryptFile(source, copy, keys.manifestKey);
    return copy;
}

}
