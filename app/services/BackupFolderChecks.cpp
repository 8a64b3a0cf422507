/*
 * Finds the folder that holds Manifest.db and tells whether the backup in it is encrypted, from
 * file presence, the plist text and the database's first bytes, without opening the database.
 */
#include "services/BackupFolderChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tw::device {

namespace {

bool hasManifest(const QString& dir)
{
    return QFileInfo::exists(QDir(dir).filePath(QStringLiteral("Manifest.db")));
}

bool manifestDbReadable(const QString& dir)
{
    QFile file(QDir(dir).filePath(QStringLiteral("Manifest.db")));
    // A missing or unopenable file counts as readable, so it is not taken for an encrypted one.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return true;
    return file.read(15) == QByteArrayLiteral("SQLite format 3");
}

}

std::optional<QString> findBackupFolder(const QString& dir, const std::optional<QString>& udid)
{
    if (hasManifest(dir))
        return dir;
    if (udid && hasManifest(QDir(dir).filePath(*udid)))
        return QDir(dir).filePath(*udid);
    const QDir root(dir);
    if (!root.exists())
        return std::nullopt;
    // Unsorted: with several backups below the folder, the first one listed wins.
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort)) {
        const QString child = root.filePath(name);
        if (hasManifest(child))
            return child;
        if (hasManifest(QDir(child).filePath(name)))
            return QDir(child).filePath(name);
    }
    return std::nullopt;
}

bool backupIsEncrypted(const QString& dir)
{
    QFile plist(QDir(dir).filePath(QStringLiteral("Manifest.plist")));
    if (plist.open(QIODevice::ReadOnly)) {
        static const QRegularExpression re(QStringLiteral("<key>IsEncrypted</key>\\s*<(true|false)\\s*/>"));
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(plist.readAll()));
        // Only "true" settles it; "false", no match or an unopened plist leaves the answer to the
        // database header.
        if (m.hasMatch() && m.captured(1) == u"true")
            return true;
    }
    return !manifestDbReadable(dir);
}

}
