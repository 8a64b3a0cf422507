#include "backup/Manifest.h"

#include "errors/FileSystemError.h"

#include <QDir>
#include <QFileInfo>

namespace tw {

bool isValidFileId(QStringView id)
{
    if (id.size() != 40)
        return false;
    for (QChar c : id)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

QString storedPath(const QString& backupDir, const QString& fileId)
{
    return QDir(backupDir).filePath(fileId.left(2) + u'/' + fileId);
}

SqlDb openRo(const QString& path) { return SqlDb::openReadOnly(path); }

QString PlainBackupContent::manifestDatabase(const QString& backupDir)
{
    return QDir(backupDir).filePath(QStringLiteral("Manifest.db"));
}

Manifest::Manifest(const QString& backupDir) : Manifest(backupDir, std::make_unique<PlainBackupContent>()) {}

Manifest::Manifest(const QString& backupDir, std::unique_ptr<BackupContent> content)
    : _backupDir(backupDir), _content(std::move(content)), _stored(backupDir)
{
    if (!_stored.accepts(QDir(backupDir).filePath(QStringLiteral("Manifest.db"))))
        throw FileSystemError(QStringLiteral("Manifest.db absent"), backupDir);
    _db = openRo(_content->manifestDatabase(backupDir));
}

Manifest::~Manifest() { close(); }

void Manifest::close()
{
    _byPath.reset();
    _db.close();
}

std::vector<BackupFile> Manifest::find(const QString& pattern, const std::optional<QString>& domainLike)
{
    QString sql = QStringLiteral("SELECT domain, relativePath, fileID FROM Files WHERE ");
    if (domainLike)
        sql += QStringLiteral("domain LIKE ? AND ");
    sql += QStringLiteral("relativePath LIKE ? ORDER BY relativePath");
    SqlStatement q = _db.prepare(sql);
    int n = 1;
    if (domainLike)
        q.bind(n++, *domainLike);
    q.bind(n, pattern);
    const int cDomain = q.column("domain"), cPath = q.column("relativePath"), cId = q.column("fileID");
    std::vector<BackupFile> out;
    while (q.next()) {
        const QString id = q.text(cId);
        if (!isValidFileId(id))
            continue;
        const QString stored = storedPath(_backupDir, id);
        if (!_stored.accepts(stored))
            continue;
        out.push_back({q.text(cDomain), q.text(cPath), _content->listedPath(id, stored)});
    }
    return out;
}

std::optional<QString> Manifest::filePath(const QString& domain, const QString& relativePath, bool lazy)
{
    if (!_byPath)
        _byPath.emplace(_db.prepare(QStringLiteral("SELECT fileID, file FROM Files WHERE domain = ? AND relativePath = ?")));
    SqlStatement& q = *_byPath;
    q.reset();
    q.bind(1, domain);
    q.bind(2, relativePath);
    if (!q.next())
        return std::nullopt;
    const QString id = q.text(q.column("fileID"));
    const int cFile = q.column("file");
    std::optional<QByteArray> blob;
    if (q.isBlob(cFile))
        blob = q.blob(cFile).toByteArray();
    q.reset();
    if (!isValidFileId(id))
        return std::nullopt;
    const QString stored = storedPath(_backupDir, id);
    if (!_stored.accepts(stored))
        return std::nullopt;
    return _content->readablePath(id, stored, blob, lazy);
}

std::vector<QString> Manifest::listedPaths(const QString& domain, const std::vector<QString>& relativePaths)
{
    // Below this many, the indexed lookups cost less than reading every row of the domain.
    constexpr std::size_t kOnePass = 64;
    std::vector<QString> out;
    out.reserve(relativePaths.size());
    if (relativePaths.size() < kOnePass) {
        for (const QString& path : relativePaths)
            out.push_back(filePath(domain, path, true).value_or(QString()));
        return out;
    }
    // The file ID of each wanted path: null until a row is seen, and only the first row counts, as
    // for filePath. Then the path it lists, once per distinct path.
    struct Wanted {
        QString id;
        std::optional<QString> listed;
    };
    QHash<QString, Wanted> wanted;
    wanted.reserve(qsizetype(relativePaths.size()));
    for (const QString& path : relativePaths)
        wanted.insert(path, {});
    {
        SqlStatement q = _db.prepare(QStringLiteral("SELECT relativePath, fileID FROM Files WHERE domain = ?"));
        q.bind(1, domain);
        const int cPath = q.column("relativePath"), cId = q.column("fileID");
        while (q.next()) {
            // SQLite compares the bytes: a path that is not UTF-8 matches no path of ours.
            if (q.type(cPath) != SqlStatement::Type::Text || !q.utf8(cPath).isValidUtf8())
                continue;
            const auto it = wanted.find(q.text(cPath));
            if (it != wanted.end() && it->id.isNull())
                it->id = q.isNull(cId) ? QStringLiteral("") : q.text(cId);
        }
    }
    for (const QString& path : relativePaths) {
        Wanted& w = wanted[path];
        if (!w.listed) {
            const QString stored = isValidFileId(w.id) ? storedPath(_backupDir, w.id) : QString();
            w.listed = !stored.isEmpty() && _stored.accepts(stored) ? _content->listedPath(w.id, stored) : QString();
        }
        out.push_back(*w.listed);
    }
    return out;
}

QString Manifest::local(const QString& path)
{
    const auto id = _content->pendingFileId(path);
    if (!id || !isValidFileId(*id))
        return path;
    SqlStatement q = _db.prepare(QStringLiteral("SELECT file FROM Files WHERE fileID = ?"));
    q.bind(1, *id);
    std::optional<QByteArray> blob;
    if (q.next() && q.isBlob(q.column("file")))
        blob = q.blob(q.column("file")).toByteArray();
    return _content->readablePath(*id, storedPath(_backupDir, *id), blob, false);
}

}
