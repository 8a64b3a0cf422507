/*
 * Answers lookups in a backup's Files table with paths of stored content. Exact lookups go through
 * lookUp() and one reused statement; pattern searches and large batches collect file IDs first and
 * have presentFiles() check them together. The BackupContent given at construction chooses the
 * database to open and turns a stored path into the path handed out, so the same queries serve
 * each kind of content. A row whose file ID is malformed or whose content is not accepted yields
 * no path.
 */
#include "backup/Manifest.h"

#include "errors/FileSystemError.h"
#include "l10n/Catalog.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace tw {

bool isValidFileId(QStringView id)
{
    // The length test comes first, and neither "/" nor "." passes the loop, so an accepted ID is
    // always a single path component. Upper-case digits are refused too.
    if (id.size() != 40)
        return false;
    for (QChar c : id)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

QString storedPath(const QString& backupDir, const QString& fileId)
{
    // An ID that begins with "3d0d" lies in the subfolder "3d". Nothing is validated here: callers
    // pass the ID through isValidFileId first.
    return QDir(backupDir).filePath(fileId.left(2) + u'/' + fileId);
}

QString StoredFileMissing::text() const { return l10n::tr().reportStoredFileMissing(path()); }

SqlDb openRo(const QString& path) { return SqlDb::openReadOnly(path); }

QString PlainBackupContent::manifestDatabase(const QString& backupDir)
{
    return QDir(backupDir).filePath(QStringLiteral("Manifest.db"));
}

Manifest::Manifest(const QString& backupDir) : Manifest(backupDir, std::make_unique<PlainBackupContent>()) {}

Manifest::Manifest(const QString& backupDir, std::unique_ptr<BackupContent> content)
    : _backupDir(backupDir), _content(std::move(content)), _stored(backupDir)
{
    // This checks the backup's own Manifest.db even when the content opens another database in its
    // place, and it runs before the opening so that absence is reported as a FileSystemError.
    if (!_stored.accepts(QDir(backupDir).filePath(QStringLiteral("Manifest.db"))))
        throw FileSystemError(QStringLiteral("Manifest.db absent"), backupDir);
    _db = openRo(_content->manifestDatabase(backupDir));
}

// An explicit close() is followed by this one, so close() has to bear being called twice.
Manifest::~Manifest() { close(); }

void Manifest::close()
{
    // The statement belongs to the connection, so it is destroyed before the database closes.
    _byPath.reset();
    _db.close();
}

namespace {

using FileIdBytes = std::array<quint8, 20>;

// Going through uchar keeps a byte such as 0xE9 at 0x00E9 where char is signed, instead of
// extending it to 0xFFE9.
char16_t unit(QByteArrayView text, qsizetype i) { return char16_t(uchar(text[i])); }
char16_t unit(QStringView text, qsizetype i) { return text[i].unicode(); }

// The bytes of a valid file ID (40 lower-case hexadecimal characters), else none.
template <typename View>
std::optional<FileIdBytes> fileIdBytes(View text)
{
    if (text.size() != 40)
        return std::nullopt;
    auto nibble = [](char16_t c) { return c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1; };
    FileIdBytes id;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const int hi = nibble(unit(text, qsizetype(2 * i))), lo = nibble(unit(text, qsizetype(2 * i + 1)));
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // The first character is the high half: "a" and "f" give 10 << 4 | 15 = 175.
        id[i] = quint8(hi << 4 | lo);
    }
    return id;
}

// storedPath(backupDir, id) of the ID: `base` followed by its first two characters, "/" and itself.
QString storedPathOf(const QString& base, const FileIdBytes& id)
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    // 43 is the two-character folder name, the "/" and the 40 characters of the ID. `base` must
    // already end in its separator, as storedBase() returns it.
    QString path(base.size() + 43, Qt::Uninitialized);
    QChar* out = std::copy(base.cbegin(), base.cend(), path.data());
    QChar* const name = out + 3;
    for (std::size_t i = 0; i < id.size(); ++i) {
        name[2 * i] = kHex[id[i] >> 4];
        name[2 * i + 1] = kHex[id[i] & 15];
    }
    // The folder name is copied from the ID's own first two characters, so this has to follow the
    // loop that writes them.
    out[0] = name[0];
    out[1] = name[1];
    out[2] = u'/';
    return path;
}

}

std::vector<BackupFile> Manifest::find(const QString& pattern, const std::optional<QString>& domainLike)
{
    return search(pattern, domainLike, nullptr);
}

std::optional<BackupFile> Manifest::findDatabase(const QString& pattern, const std::optional<QString>& domainLike)
{
    // `listed` tells apart the two ways of finding nothing: no row at all gives none, a row
    // without usable content throws.
    bool listed = false;
    std::vector<BackupFile> files = search(pattern, domainLike, &listed);
    if (!files.empty())
        return std::move(files.front());
    if (listed)
        throw StoredFileMissing(pattern);
    return std::nullopt;
}

std::optional<QString> Manifest::databasePath(const QString& domain, const QString& relativePath)
{
    bool listed = false;
    std::optional<QString> path = lookUp(domain, relativePath, false, &listed);
    if (!path && listed)
        throw StoredFileMissing(relativePath);
    return path;
}

std::vector<BackupFile> Manifest::search(const QString& pattern, const std::optional<QString>& domainLike, bool* listed)
{
    QString sql = QStringLiteral("SELECT domain, relativePath, fileID FROM Files WHERE ");
    if (domainLike)
        sql += QStringLiteral("domain LIKE ? AND ");
    sql += QStringLiteral("relativePath LIKE ? ORDER BY relativePath");
    SqlStatement q = _db.prepare(sql);
    // The pattern is parameter 2 when a domain comes before it and parameter 1 otherwise.
    int n = 1;
    if (domainLike)
        q.bind(n++, *domainLike);
    q.bind(n, pattern);
    const int cDomain = q.column("domain"), cPath = q.column("relativePath"), cId = q.column("fileID");
    // The rows with a valid file ID, in order; which of them have their content is checked together.
    struct Found {
        QString domain, relativePath;
        FileIdBytes id;
    };
    std::vector<Found> found;
    while (q.next()) {
        // Set before the file ID is looked at, so a row with a malformed ID still counts as listed
        // and findDatabase() throws rather than reporting that nothing matched.
        if (listed)
            *listed = true;
        if (const auto id = fileIdBytes(QStringView(q.text(cId))))
            found.push_back({q.text(cDomain), q.text(cPath), *id});
    }
    // The IDs are copied out because presentFiles() sorts and thins its list, while `found` must
    // keep the query's order for the result.
    std::vector<FileIdBytes> ids;
    ids.reserve(found.size());
    for (const Found& f : found)
        ids.push_back(f.id);
    const QString base = storedBase();
    const Present present = presentFiles(base, std::move(ids));
    std::vector<BackupFile> out;
    for (Found& f : found) {
        if (!present.contains(f.id))
            continue;
        const QString stored = storedPathOf(base, f.id);
        out.push_back({std::move(f.domain), std::move(f.relativePath), _content->listedPath(stored.right(40), stored)});
    }
    return out;
}

std::optional<QString> Manifest::filePath(const QString& domain, const QString& relativePath, bool lazy)
{
    return lookUp(domain, relativePath, lazy, nullptr);
}

std::optional<QString> Manifest::lookUp(const QString& domain, const QString& relativePath, bool lazy, bool* listed)
{
    if (!_byPath)
        _byPath.emplace(_db.prepare(QStringLiteral("SELECT fileID, file FROM Files WHERE domain = ? AND relativePath = ?")));
    SqlStatement& q = *_byPath;
    // SQLite refuses new bindings on a statement that is still being stepped, so it is reset
    // before each use.
    q.reset();
    q.bind(1, domain);
    q.bind(2, relativePath);
    if (!q.next())
        return std::nullopt;
    if (listed)
        *listed = true;
    const QString id = q.text(q.column("fileID"));
    const int cFile = q.column("file");
    std::optional<QByteArray> blob;
    // The blob is copied, since the column's memory lasts only until the reset below.
    if (q.isBlob(cFile))
        blob = q.blob(cFile).toByteArray();
    // Resetting now rather than at the next call ends the read, so the reused statement does not
    // hold the database between lookups.
    q.reset();
    if (!isValidFileId(id))
        return std::nullopt;
    const QString stored = storedPath(_backupDir, id);
    if (!_stored.accepts(stored))
        return std::nullopt;
    return _content->readablePath(id, stored, blob, lazy);
}

// A folder holding many of the IDs is listed once; the files of the others are checked one by one.
Manifest::Present Manifest::presentFiles(const QString& base, std::vector<FileIdBytes> ids)
{
    constexpr std::ptrdiff_t kListFolder = 64;
    Present present;
    present.ids = std::move(ids);
    // Sorting puts the IDs of one folder side by side, because the first byte is the folder's
    // name, and allows the binary searches here and in Present::contains(). Repeats go next, so
    // that each ID has one slot in `there`.
    std::sort(present.ids.begin(), present.ids.end());
    present.ids.erase(std::unique(present.ids.begin(), present.ids.end()), present.ids.end());
    present.there.assign(present.ids.size(), false);
    for (auto from = present.ids.begin(); from != present.ids.end();) {
        const auto to = std::find_if(from, present.ids.end(), [&](const FileIdBytes& id) { return id[0] != (*from)[0]; });
        // Dropping 41 characters, the "/" and the ID, leaves the folder's path.
        const QString folder = storedPathOf(base, *from).chopped(41);
        // With 100 IDs in folder "ab" and 3 in "cd", "ab" is listed once and the 3 files are
        // checked singly. Names that are not file IDs, or were not asked for, are passed over.
        const bool listed = to - from >= kListFolder && _stored.acceptedIn(folder, [&](const QString& name) {
            if (const auto id = fileIdBytes(QStringView(name))) {
                const auto at = std::lower_bound(from, to, *id);
                if (at != to && *at == *id)
                    present.there[std::size_t(at - present.ids.begin())] = true;
            }
        });
        // Also reached when the listing did not succeed; what it had already marked stays, and
        // only the remaining IDs are checked.
        if (!listed)
            for (auto id = from; id != to; ++id)
                if (!present.there[std::size_t(id - present.ids.begin())])
                    present.there[std::size_t(id - present.ids.begin())] = _stored.accepts(storedPathOf(base, *id));
        from = to;
    }
    return present;
}

bool Manifest::Present::contains(const FileIdBytes& id) const
{
    const auto at = std::lower_bound(ids.begin(), ids.end(), id);
    // `there` runs parallel to `ids`, so the position found in one indexes the other.
    return at != ids.end() && *at == id && there[std::size_t(at - ids.begin())];
}

QString Manifest::storedBase() const
{
    // Any 40 characters would do as the ID: the last 43 are cut off again. Deriving the base from
    // storedPath() keeps the paths of storedPathOf() identical to its own.
    QString base = storedPath(_backupDir, QString(40, u'0'));
    base.chop(43);
    return base;
}

std::vector<QString> Manifest::resolveListed(const QString& domain, const RelativePaths& paths)
{
    // Below this many, the indexed lookups cost less than reading every row of the domain.
    constexpr std::size_t kOnePass = 64;
    std::vector<QString> listed(paths.size());
    if (paths.size() < kOnePass) {
        for (std::size_t i = 0; i < paths.size(); ++i)
            listed[i] = filePath(domain, QString::fromUtf8(paths.at(i)), true).value_or(QString());
        return listed;
    }
    // The keys are views into the bytes of `paths`, which must stay unchanged while `rows` lives.
    // A path given twice shares one entry, and the last loop, going by index, still answers both.
    QHash<QByteArrayView, Row> rows;
    rows.reserve(qsizetype(paths.size()));
    for (std::size_t i = 0; i < paths.size(); ++i)
        rows.insert(paths.at(i), {});
    {
        SqlStatement q = _db.prepare(QStringLiteral("SELECT relativePath, fileID FROM Files WHERE domain = ?"));
        q.bind(1, domain);
        const int cPath = q.column("relativePath"), cId = q.column("fileID");
        while (q.next()) {
            // Texts compare by their bytes, as in the query; a blob matches no text.
            if (q.type(cPath) != SqlStatement::Type::Text)
                continue;
            const auto it = rows.find(q.utf8(cPath));
            // The first row of a path decides, even when its ID is invalid; a later valid row must
            // not replace it, since lookUp() reads one row only.
            if (it == rows.end() || it->state != Row::State::None)
                continue;
            const SqlStatement::Type type = q.type(cId);
            // A number or null in fileID makes the row invalid without being converted to text.
            const auto id = type == SqlStatement::Type::Text || type == SqlStatement::Type::Blob ? fileIdBytes(q.utf8(cId))
                                                                                                 : std::nullopt;
            *it = id ? Row{Row::State::Valid, *id} : Row{Row::State::Invalid, {}};
        }
    }
    std::vector<FileIdBytes> ids;
    for (const Row& row : rows)
        if (row.state == Row::State::Valid)
            ids.push_back(row.id);
    const QString base = storedBase();
    const Present present = presentFiles(base, std::move(ids));
    // Entries left untouched stay empty texts, which is how a path without a row or content is
    // reported.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const Row row = rows.value(paths.at(i));
        if (row.state == Row::State::Valid && present.contains(row.id)) {
            const QString stored = storedPathOf(base, row.id);
            listed[i] = _content->listedPath(stored.right(40), stored);
        }
    }
    return listed;
}

QString Manifest::local(const QString& path)
{
    // Only a path the content still has to make readable yields an ID; others go straight back to
    // the caller.
    const auto id = _content->pendingFileId(path);
    if (!id || !isValidFileId(*id))
        return path;
    SqlStatement q = _db.prepare(QStringLiteral("SELECT file FROM Files WHERE fileID = ?"));
    q.bind(1, *id);
    std::optional<QByteArray> blob;
    // Without a row or a blob the content is still asked, with no blob to go by.
    if (q.next() && q.isBlob(q.column("file")))
        blob = q.blob(q.column("file")).toByteArray();
    return _content->readablePath(*id, storedPath(_backupDir, *id), blob, false);
}

}
