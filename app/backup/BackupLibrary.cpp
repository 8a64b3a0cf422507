#include "backup/BackupLibrary.h"

#include "formats/PlistFile.h"
#include "formats/TextCut.h"
#include "platform/OpenableFolder.h"
#include "platform/RegularFile.h"
#include "errors/FileSystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace tw {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString& s) { return fs::path(QFile::encodeName(s).toStdString()); }
QString fromPath(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.native())); }

// A file of the backup folder itself; none unless it is a regular file there (no link, no pipe), so
// that listing never follows a link out of the folder nor blocks opening a special file.
std::optional<QString> ownFile(const QString& dir, const QString& name)
{
    const QString path = QDir(dir).filePath(name);
    if (!platform::isRegularFileInside(path, dir))
        return std::nullopt;
    return path;
}

bool hasManifest(const QString& dir) { return ownFile(dir, QStringLiteral("Manifest.db")).has_value(); }

// Throws when `dir` is there as a name but cannot be reached as a folder (a loop of symbolic links,
// a folder on the way it may not search): it is not simply missing.
void throwIfUnreachable(const QString& dir)
{
    std::error_code ec;
    const fs::path path = toPath(dir);
    [[maybe_unused]] const fs::file_status status = fs::status(path, ec);
    if (!ec || ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
        return;
    std::error_code linkEc;
    if (fs::symlink_status(path, linkEc).type() != fs::file_type::not_found || ec == std::errc::too_many_symbolic_link_levels)
        throw FolderUnreadableError(dir);
}

// The direct subfolders of an existing folder, in listing order; throws when it cannot be listed.
std::vector<fs::path> subfolders(const QString& dir)
{
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(toPath(dir), ec), end;
    if (ec)
        throw FileSystemError(QStringLiteral("dossier illisible"), dir);
    for (; it != end; it.increment(ec)) {
        if (ec)
            throw FileSystemError(QStringLiteral("dossier illisible"), dir);
        std::error_code dirEc;
        if (it->is_directory(dirEc))
            out.push_back(it->path());
    }
    if (ec)
        throw FileSystemError(QStringLiteral("dossier illisible"), dir);
    return out;
}

// A text of the dictionary: a string as it is, a date in its ISO-8601 UTC form. A string is cut to
// kDeviceTextUnits: these texts are shown whole in tiles and headers.
std::optional<QString> textValue(const PlistValue& dict, const QString& key)
{
    const auto v = dict.value(key);
    if (v && v->isText())
        return cutAtGrapheme(v->toText(), kDeviceTextUnits);
    if (v && v->isDate())
        return v->toDate().toIsoUtc();
    return std::nullopt;
}

std::optional<PlistValue> readPlistDict(const QString& path)
{
    const auto bytes = readPlistBytes(path);
    if (!bytes)
        return std::nullopt;
    auto root = tryParsePlist(*bytes);
    if (!root || !root->isMap())
        return std::nullopt;
    return root;
}

}

bool holdsManifest(const QString& backupDir) { return hasManifest(backupDir); }

std::optional<QString> findBackupDir(const QString& dir, const std::optional<QString>& udid)
{
    if (hasManifest(dir))
        return dir;
    if (udid) {
        const QString nested = QDir(dir).filePath(*udid);
        if (hasManifest(nested))
            return nested;
    }
    // Not QFileInfo: it takes the descriptor folder's links for what they are, not for the folder.
    std::error_code ec;
    if (!fs::is_directory(toPath(dir), ec)) {
        throwIfUnreachable(dir);
        return std::nullopt;
    }
    for (const fs::path& p : subfolders(dir)) {
        const QString c = platform::openableFolderPath(p);
        if (hasManifest(c))
            return c;
        const QString cc = platform::openableFolderPath(p / p.filename());
        if (hasManifest(cc))
            return cc;
    }
    return std::nullopt;
}

std::optional<DeviceInfo> readBackupInfo(const QString& backupDir)
{
    const auto path = ownFile(backupDir, QStringLiteral("Info.plist"));
    const auto root = path ? readPlistDict(*path) : std::nullopt;
    if (!root)
        return std::nullopt;
    DeviceInfo info;
    if (auto v = textValue(*root, QStringLiteral("Device Name")))
        info.deviceName = *v;
    else
        info.deviceName = textValue(*root, QStringLiteral("Display Name")).value_or(QStringLiteral("iPhone"));
    info.productVersion = textValue(*root, QStringLiteral("Product Version")).value_or(QString());
    info.productType = textValue(*root, QStringLiteral("Product Type")).value_or(QString());
    info.lastBackupDate = textValue(*root, QStringLiteral("Last Backup Date")).value_or(QString());
    return info;
}

bool isSampleBackup(const QString& backupDir)
{
    const auto path = ownFile(backupDir, QStringLiteral("Info.plist"));
    const auto root = path ? readPlistDict(*path) : std::nullopt;
    const auto mark = root ? root->value(QLatin1String(kSampleMarkKey)) : std::nullopt;
    return mark && mark->isBool() && mark->toBool();
}

std::optional<bool> manifestPlistEncrypted(const QByteArray& bytes)
{
    const auto root = tryParsePlist(bytes);
    const auto flag = root ? root->value(QStringLiteral("IsEncrypted")) : std::nullopt;
    if (!flag || !flag->isBool())
        return std::nullopt;
    return flag->toBool();
}

bool manifestDbReadable(const QString& backupDir)
{
    const auto path = ownFile(backupDir, QStringLiteral("Manifest.db"));
    if (!path)
        return true;
    QFile f(*path);
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray head = f.read(15);
    if (f.error() != QFileDevice::NoError)
        return true;
    return head == "SQLite format 3";
}

bool isEncryptedBackup(const QString& backupDir)
{
    const auto path = ownFile(backupDir, QStringLiteral("Manifest.plist"));
    const auto bytes = path ? readPlistBytes(*path) : std::nullopt;
    // Only Manifest.plist tells: a Manifest.db that is not SQLite without it saying so is damaged
    // (random bytes, text, an empty file), which the reader reports as such.
    return bytes && manifestPlistEncrypted(*bytes) == true;
}

qint64 dirSize(const QString& dir)
{
    std::error_code ec;
    const fs::path root = toPath(dir);
    if (!fs::is_directory(root, ec))
        return 0;
    qint64 total = 0;
    fs::recursive_directory_iterator it(root, ec), end;
    if (ec)
        throw FileSystemError(QStringLiteral("dossier illisible"), dir);
    for (; it != end; it.increment(ec)) {
        if (ec)
            throw FileSystemError(QStringLiteral("dossier illisible"), dir);
        std::error_code fileEc;
        if (it->is_regular_file(fileEc) && !it->is_symlink(fileEc)) {
            const auto size = it->file_size(fileEc);
            if (!fileEc)
                total += qint64(size);
        }
    }
    if (ec)
        throw FileSystemError(QStringLiteral("dossier illisible"), dir);
    return total;
}

QString manifestDate(const QString& backupDir)
{
    std::error_code ec;
    const auto t = fs::last_write_time(toPath(QDir(backupDir).filePath(QStringLiteral("Manifest.db"))), ec);
    if (ec)
        return {};
    const auto sys = std::chrono::file_clock::to_sys(t);
    const qint64 us = std::chrono::duration_cast<std::chrono::microseconds>(sys.time_since_epoch()).count();
    qint64 secs = us / 1000000, frac = us % 1000000;
    if (frac < 0) {
        frac += 1000000;
        --secs;
    }
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
    if (!dt.isValid())
        return {};
    const QString fraction = frac % 1000 == 0 ? QString::number(frac / 1000).rightJustified(3, u'0')
                                              : QString::number(frac).rightJustified(6, u'0');
    return dt.toString(u"yyyy-MM-ddTHH:mm:ss") + u'.' + fraction + u'Z';
}

std::vector<BackupListEntry> listBackups(const QString& outputDir)
{
    std::vector<BackupListEntry> out;
    const QString root = QDir(outputDir).filePath(QStringLiteral("backup"));
    if (!QFileInfo(root).isDir()) {
        throwIfUnreachable(root);
        return out;
    }
    for (const fs::path& p : subfolders(root)) {
        BackupListEntry e;
        e.udid = fromPath(p.filename());
        // A name that is not valid UTF-8 is listed too: its folder is reached by its own bytes.
        const QString folder = platform::openableFolderPath(p);
        try {
            const auto dir = findBackupDir(folder);
            if (!dir)
                continue;
            const auto info = readBackupInfo(*dir);
            e.path = *dir;
            e.deviceName = info ? info->deviceName : QStringLiteral("iPhone");
            e.ios = info ? info->productVersion : QString();
            e.date = info && !info->lastBackupDate.isEmpty() ? info->lastBackupDate : manifestDate(*dir);
            e.size = dirSize(*dir);
            e.encrypted = isEncryptedBackup(*dir);
            e.sample = isSampleBackup(*dir);
        } catch (const FileSystemError&) {
            // One folder that cannot be read hides none of the others.
            BackupListEntry unreadable;
            unreadable.udid = e.udid;
            unreadable.path = folder;
            unreadable.unreadable = true;
            e = std::move(unreadable);
        }
        out.push_back(std::move(e));
    }
    std::stable_sort(out.begin(), out.end(), [](const BackupListEntry& a, const BackupListEntry& b) {
        return QStringView(a.date).compare(QStringView(b.date)) > 0;
    });
    return out;
}

}
