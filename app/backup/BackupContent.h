#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tw {

// How a manifest reaches the content of its files. A plain backup reads its stored files in place;
// an encrypted backup supplies a realisation that works on decrypted copies. Every file ID handed to
// these operations has already been checked (40 lower-case hex characters).
class BackupContent {
public:
    virtual ~BackupContent() = default;

    // The SQLite file to open as the manifest of this backup folder (its Manifest.db exists).
    virtual QString manifestDatabase(const QString& backupDir) = 0;

    // The `localPath` that `find` lists for a file whose content is stored at `storedPath`.
    virtual QString listedPath(const QString& fileId, const QString& storedPath) = 0;

    // A readable path of a file (`lazy`: the listed path, without making it readable yet).
    // `fileBlob` is the row's `file` metadata when it is a blob.
    virtual QString readablePath(const QString& fileId, const QString& storedPath,
                                 const std::optional<QByteArray>& fileBlob, bool lazy) = 0;

    // The file ID of a listed path that still has to be made readable, else none.
    virtual std::optional<QString> pendingFileId(const QString& path) = 0;
};

// The content of a plain backup: stored files are read where they are.
class PlainBackupContent final : public BackupContent {
public:
    QString manifestDatabase(const QString& backupDir) override;
    QString listedPath(const QString& fileId, const QString& storedPath) override { return storedPath; }
    QString readablePath(const QString& fileId, const QString& storedPath, const std::optional<QByteArray>& fileBlob,
                         bool lazy) override
    {
        return storedPath;
    }
    std::optional<QString> pendingFileId(const QString& path) override { return std::nullopt; }
};

}
