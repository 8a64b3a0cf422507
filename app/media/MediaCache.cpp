/*
 * Works out where a copy of a backup's file lives and decides when it may be used. The path starts
 * from a base chosen by whether the source lies in the private root, then a digest of the backup's
 * folder, then a name carrying the source's stamp. A finished part file goes through publish,
 * which moves it into place only if isWhole accepts it; holds applies the same test to an entry
 * already there and removes one that fails.
 */
#include "media/MediaCache.h"

#include "platform/StaleFiles.h"

#include "crypto/BackupCrypto.h"
#include "crypto/DecryptedCache.h"
#include "errors/FileSystemError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tw::media::MediaCache {

namespace {

QString backupFolderOf(const QString& source)
{
    // A stored file is {backup}/{2 hex}/{file ID}; a decrypted copy keeps that layout.
    QDir dir = QFileInfo(source).absoluteDir();
    dir.cdUp();
    return QDir::cleanPath(dir.absolutePath());
}

QString digest(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

}

QString keptRoot()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("quenbry_media"));
}

QString folderFor(const QString& source)
{
    const QString backup = backupFolderOf(source);
    QString base;
    const QString privateRoot = BackupCrypto::root();
    if (DecryptedCache::isInside(source, privateRoot)) {
        DecryptedCache::ensurePrivateRoot(privateRoot);
        base = QDir(privateRoot).filePath(QStringLiteral(".media"));
    } else {
        base = keptRoot();
    }
    const QString folder = QDir(base).filePath(digest(backup));
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("dossier de cache impossible à créer"), folder);
    return folder;
}

QString stampOf(const QString& source)
{
    const QFileInfo info(source);
    // The colon keeps the two numbers apart: size 1 with time 23 gives "1:23", size 12 with time 3
    // gives "12:3".
    const QByteArray stamp = QByteArray::number(info.size()) + ':'
        + QByteArray::number(info.lastModified().toMSecsSinceEpoch());
    return QString::fromLatin1(QCryptographicHash::hash(stamp, QCryptographicHash::Sha1).toHex().left(8));
}

QString copyName(const QString& source, const QString& suffix)
{
    return QFileInfo(source).fileName() + u'-' + stampOf(source) + suffix;
}

QString entryFor(const QString& source, const QString& suffix, const QString& subfolder)
{
    const QString name = copyName(source, suffix);
    return QDir(folderFor(source)).filePath(subfolder.isEmpty() ? name : subfolder + u'/' + name);
}

void removeLeftovers(const QDateTime& started)
{
    removeFilesWrittenBefore(keptRoot(), {QStringLiteral("*.part-*")}, started, true);
}

bool isWhole(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() <= 0)
        return false;
    if (QFileInfo(file).suffix().compare(QLatin1String("jpg"), Qt::CaseInsensitive) != 0)
        return true;
    const QByteArray start = f.read(2);
    // Four bytes is the least that holds both markers without overlap, so FF D8 FF D9 alone passes
    // and anything shorter fails before the seek.
    if (f.size() < 4 || !f.seek(f.size() - 2))
        return false;
    return start == QByteArrayLiteral("\xFF\xD8") && f.read(2) == QByteArrayLiteral("\xFF\xD9");
}

bool holds(const QString& entry)
{
    if (isWhole(entry))
        return true;
    // A missing entry or a folder is left alone and just counts as absent.
    if (QFileInfo(entry).isFile())
        QFile::remove(entry);
    return false;
}

bool publish(const QString& part, const QString& target)
{
    if (!QFileInfo::exists(part))
        return QFileInfo::exists(target);
    if (!isWhole(part)) {
        QFile::remove(part);
        return holds(target);
    }
    if (holds(target)) {
        QFile::remove(part);
        return true;
    }
    // QFile::rename does not overwrite, so a target that appeared after the check above makes it
    // fail; the part is then dropped and that target decides the answer.
    if (QFile::rename(part, target))
        return true;
    QFile::remove(part);
    return QFileInfo::exists(target);
}

}
