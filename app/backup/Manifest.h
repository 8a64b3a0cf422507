#pragma once

#include "platform/RegularFile.h"
#include "backup/BackupContent.h"
#include "errors/FileSystemError.h"
#include "formats/SqlDb.h"

#include <QHash>
#include <QByteArrayView>
#include <QStringView>

#include <array>
#include <memory>
#include <vector>

namespace tw {

// The manifest lists a file whose content is not in the backup. The relative path is the detail.
class StoredFileMissing : public FileSystemError {
    TW_ERROR_TYPE(StoredFileMissing, "StoredFileMissing")
public:
    explicit StoredFileMissing(QString relativePath)
        : FileSystemError(QStringLiteral("fichier absent de la sauvegarde"), std::move(relativePath)) {}
    QString text() const override;
};

// One row of the manifest's Files table.
struct BackupFile {
    QString domain;
    QString relativePath;
    QString localPath;  // stored path (plain) or the path the content realisation lists
};

// True for a file ID that may be used as a path: exactly 40 lower-case hexadecimal characters. Any
// other row counts as a file whose content is missing, so a crafted manifest cannot reach outside
// the backup folder.
bool isValidFileId(QStringView fileId);

// {backupDir}/{first two characters}/{fileId}.
QString storedPath(const QString& backupDir, const QString& fileId);

// Opens a phone database read-only; nothing is ever created or written beside it.
SqlDb openRo(const QString& path);

// Relative paths gathered to be looked up together, held as the UTF-8 a query compares.
class RelativePaths {
public:
    void add(QStringView path)
    {
        _bytes += path.toUtf8();
        _ends.push_back(_bytes.size());
    }
    std::size_t size() const { return _ends.size(); }
    QByteArrayView at(std::size_t i) const
    {
        const qsizetype from = i ? _ends[i - 1] : 0;
        return QByteArrayView(_bytes.constData() + from, _ends[i] - from);
    }

private:
    QByteArray _bytes;
    std::vector<qsizetype> _ends;
};

// The read-only view of one backup's manifest. Created, used and closed on one worker.
class Manifest {
public:
    // A plain backup folder. Throws FileSystemError "Manifest.db absent" or SqliteError.
    explicit Manifest(const QString& backupDir);
    Manifest(const QString& backupDir, std::unique_ptr<BackupContent> content);
    ~Manifest();
    Manifest(const Manifest&) = delete;
    Manifest& operator=(const Manifest&) = delete;

    const QString& backupDir() const { return _backupDir; }

    // Files whose relativePath (and domain, when given) match the LIKE patterns and whose content is
    // in the backup, ordered by relativePath. Stored content counts only as a regular file, not a
    // link, inside the backup folder; anything else counts as missing.
    std::vector<BackupFile> find(const QString& pattern, const std::optional<QString>& domainLike = {});

    // A readable path of the file with exactly this domain and relative path, or none when there is
    // no such row or its content is missing. `lazy`: the listed path, not made readable yet.
    std::optional<QString> filePath(const QString& domain, const QString& relativePath, bool lazy = false);

    // The database an extractor reads: filePath's path, none when the manifest has no such row (the
    // app was never installed). Throws StoredFileMissing when it has one whose content is not in the
    // backup (an incomplete copy; a pipe, a link or a folder in its place).
    std::optional<QString> databasePath(const QString& domain, const QString& relativePath);
    // The same for the first of find's files: none when no row matches; throws StoredFileMissing when
    // rows match but none has its content.
    std::optional<BackupFile> findDatabase(const QString& pattern, const std::optional<QString>& domainLike = {});

    // What filePath(domain, path, true) gives for each of `paths`, in their order, an empty text where
    // it gives none. Many paths are matched in one pass over the domain's rows rather than a query each.
    std::vector<QString> resolveListed(const QString& domain, const RelativePaths& paths);

    // Makes a `localPath` of `find` readable; any other path comes back unchanged.
    QString local(const QString& path);

    void close();

private:
    std::optional<QString> lookUp(const QString& domain, const QString& relativePath, bool lazy, bool* listed);
    std::vector<BackupFile> search(const QString& pattern, const std::optional<QString>& domainLike, bool* listed);

    // A file ID as the 20 bytes its 40 lower-case hexadecimal characters stand for.
    using FileIdBytes = std::array<quint8, 20>;
    // What the first row of a path holds, as for filePath: no row yet, a file ID that cannot be a
    // path, or a valid one.
    struct Row {
        enum class State : quint8 { None, Invalid, Valid } state = State::None;
        FileIdBytes id{};
    };
    struct Present {
        std::vector<FileIdBytes> ids;  // sorted
        std::vector<bool> there;
        bool contains(const FileIdBytes& id) const;
    };
    // Of `ids` (in any order, repeats allowed), those whose content is stored as accepts() wants it.
    Present presentFiles(const QString& base, std::vector<FileIdBytes> ids);
    // The folder the stored files' folders are in, as storedPath() writes it.
    QString storedBase() const;

    QString _backupDir;
    std::unique_ptr<BackupContent> _content;
    platform::RegularFilesInside _stored;
    SqlDb _db;
    std::optional<SqlStatement> _byPath;  // reused by filePath, which runs once per attachment
};

}
