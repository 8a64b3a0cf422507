#include "backup/BackupLibrary.h"

#include "formats/Utf8.h"
#include "errors/FileSystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace tw {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString& s) { return fs::path(QFile::encodeName(s).toStdString()); }
QString fromPath(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.native())); }

bool hasManifest(const QString& dir) { return QFileInfo::exists(QDir(dir).filePath(QStringLiteral("Manifest.db"))); }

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

std::optional<QString> plistValue(const QString& text, const QString& key)
{
    const QRegularExpression re(QStringLiteral("<key>") + QRegularExpression::escape(key)
                                    + QStringLiteral("</key>\\s*<(string|date)>(.*?)</\\1>"),
                                QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return xmlUnescape(m.captured(2));
}

// Reads n big-endian bytes at pos; none when outside the bytes or wider than 8 bytes.
std::optional<quint64> beAt(QByteArrayView b, quint64 pos, quint64 n)
{
    const quint64 len = quint64(b.size());
    if (n > 8 || pos > len || n > len - pos)
        return std::nullopt;
    quint64 v = 0;
    for (quint64 i = 0; i < n; ++i)
        v = (v << 8) | uchar(b[qsizetype(pos + i)]);
    return v;
}

}

QString xmlUnescape(const QString& text)
{
    if (!text.contains(u'&'))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
            continue;
        }
        const qsizetype semi = text.indexOf(u';', i + 1);
        const QStringView ent = semi > i && semi - i <= 12 ? QStringView(text).mid(i + 1, semi - i - 1) : QStringView();
        std::optional<char32_t> c;
        if (ent == u"amp") c = U'&';
        else if (ent == u"lt") c = U'<';
        else if (ent == u"gt") c = U'>';
        else if (ent == u"quot") c = U'"';
        else if (ent == u"apos") c = U'\'';
        else if (ent.size() > 1 && ent[0] == u'#') {
            bool ok = false;
            const uint v = ent[1] == u'x' || ent[1] == u'X' ? ent.mid(2).toUInt(&ok, 16) : ent.mid(1).toUInt(&ok, 10);
            if (ok && v > 0 && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF))
                c = char32_t(v);
        }
        if (!c) {
            out += text[i];
            continue;
        }
        out += QString::fromUcs4(&*c, 1);
        i = semi;
    }
    return out;
}

std::optional<QString> findBackupDir(const QString& dir, const std::optional<QString>& udid)
{
    if (hasManifest(dir))
        return dir;
    if (udid) {
        const QString nested = QDir(dir).filePath(*udid);
        if (hasManifest(nested))
            return nested;
    }
    if (!QFileInfo(dir).isDir())
        return std::nullopt;
    for (const fs::path& p : subfolders(dir)) {
        const QString c = fromPath(p);
        if (hasManifest(c))
            return c;
        const QString cc = QDir(c).filePath(fromPath(p.filename()));
        if (hasManifest(cc))
            return cc;
    }
    return std::nullopt;
}

std::optional<DeviceInfo> readBackupInfo(const QString& backupDir)
{
    QFile f(QDir(backupDir).filePath(QStringLiteral("Info.plist")));
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError || !isStrictUtf8(bytes))
        return std::nullopt;
    const QString text = QString::fromUtf8(bytes);
    DeviceInfo info;
    if (auto v = plistValue(text, QStringLiteral("Device Name")))
        info.deviceName = *v;
    else
        info.deviceName = plistValue(text, QStringLiteral("Display Name")).value_or(QStringLiteral("iPhone"));
    info.productVersion = plistValue(text, QStringLiteral("Product Version")).value_or(QString());
    info.productType = plistValue(text, QStringLiteral("Product Type")).value_or(QString());
    info.lastBackupDate = plistValue(text, QStringLiteral("Last Backup Date")).value_or(QString());
    return info;
}

std::optional<bool> bplistRootBool(QByteArrayView b)
{
    const quint64 len = quint64(b.size());
    if (len < 40 || !b.startsWith("bplist"))
        return std::nullopt;
    const quint64 offsetSize = uchar(b[qsizetype(len - 26)]);
    const quint64 refSize = uchar(b[qsizetype(len - 25)]);
    const auto top = beAt(b, len - 16, 8);
    const auto table = beAt(b, len - 8, 8);
    if (!top || !table || offsetSize == 0 || offsetSize > 8 || refSize > 8)
        return std::nullopt;
    // Overflow-safe: table + n * offsetSize must stay inside the bytes.
    auto offsetOf = [&](quint64 n) -> std::optional<quint64> {
        if (*table > len || n > (len - *table) / offsetSize)
            return std::nullopt;
        return beAt(b, *table + n * offsetSize, offsetSize);
    };
    auto markerAt = [&](quint64 pos) -> std::optional<uchar> {
        if (pos >= len)
            return std::nullopt;
        return uchar(b[qsizetype(pos)]);
    };
    const auto rootPos = offsetOf(*top);
    if (!rootPos)
        return std::nullopt;
    const auto marker = markerAt(*rootPos);
    if (!marker || (*marker >> 4) != 0xD)
        return std::nullopt;
    quint64 count = *marker & 0x0F;
    quint64 refs = *rootPos + 1;
    if (count == 0x0F) {
        const auto widthByte = markerAt(refs);
        if (!widthByte)
            return std::nullopt;
        const quint64 width = quint64(1) << (*widthByte & 0x0F);
        const auto c = beAt(b, refs + 1, width);
        if (!c)
            return std::nullopt;
        count = *c;
        refs += 1 + width;
    }
    auto refAt = [&](quint64 i) -> std::optional<quint64> {
        if (refSize == 0 || refs > len || i > (len - refs) / refSize)
            return std::nullopt;
        return beAt(b, refs + i * refSize, refSize);
    };
    for (quint64 i = 0; i < count; ++i) {
        const auto keyRef = refAt(i);
        if (!keyRef)
            return std::nullopt;
        const auto keyPos = offsetOf(*keyRef);
        if (!keyPos)
            return std::nullopt;
        const auto keyMarker = markerAt(*keyPos);
        if (!keyMarker)
            return std::nullopt;
        if ((*keyMarker >> 4) != 5 || (*keyMarker & 0x0F) != 11 || *keyPos + 12 > len
            || b.sliced(qsizetype(*keyPos + 1), 11) != QByteArrayView("IsEncrypted"))
            continue;
        if (count > len)
            return std::nullopt;
        const auto valueRef = refAt(count + i);
        if (!valueRef)
            return std::nullopt;
        const auto valuePos = offsetOf(*valueRef);
        if (!valuePos)
            return std::nullopt;
        const auto v = markerAt(*valuePos);
        if (v == 0x09)
            return true;
        if (v == 0x08)
            return false;
        return std::nullopt;
    }
    return std::nullopt;
}

bool manifestDbReadable(const QString& backupDir)
{
    QFile f(QDir(backupDir).filePath(QStringLiteral("Manifest.db")));
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray head = f.read(15);
    if (f.error() != QFileDevice::NoError)
        return true;
    return head == "SQLite format 3";
}

bool isEncryptedBackup(const QString& backupDir)
{
    QFile f(QDir(backupDir).filePath(QStringLiteral("Manifest.plist")));
    if (f.exists() && f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        if (f.error() == QFileDevice::NoError) {
            std::optional<bool> flag = bplistRootBool(bytes);
            if (!flag) {
                static const QRegularExpression re(QStringLiteral("<key>IsEncrypted</key>\\s*<(true|false)\\s*/>"));
                const auto m = re.match(QString::fromLatin1(bytes));
                if (m.hasMatch())
                    flag = m.captured(1) == u"true";
            }
            if (flag == true)
                return true;
        }
    }
    return !manifestDbReadable(backupDir);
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
    if (!QFileInfo(root).isDir())
        return out;
    for (const fs::path& p : subfolders(root)) {
        const auto dir = findBackupDir(fromPath(p));
        if (!dir)
            continue;
        const auto info = readBackupInfo(*dir);
        BackupListEntry e;
        e.udid = fromPath(p.filename());
        e.path = *dir;
        e.deviceName = info ? info->deviceName : QStringLiteral("iPhone");
        e.ios = info ? info->productVersion : QString();
        e.date = info && !info->lastBackupDate.isEmpty() ? info->lastBackupDate : manifestDate(*dir);
        e.size = dirSize(*dir);
        e.encrypted = isEncryptedBackup(*dir);
        out.push_back(std::move(e));
    }
    std::stable_sort(out.begin(), out.end(), [](const BackupListEntry& a, const BackupListEntry& b) {
        return QStringView(a.date).compare(QStringView(b.date)) > 0;
    });
    return out;
}

}
