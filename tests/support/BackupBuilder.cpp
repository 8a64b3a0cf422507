/*
 * Builds a backup folder for tests. Stored files are written at once, while their manifest rows
 * collect in memory until writeManifestDb() saves them, so that call must come after the last row
 * is added. The two plist writers do not depend on the rows.
 */
#include "BackupBuilder.h"

#include "BackupPlist.h"
#include "BackupSqlite.h"

#include "backup/BackupLibrary.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <stdexcept>

namespace tw::test {

namespace {

// Creates missing parent folders and replaces an existing file. A failed open or short write
// throws, so a test does not go on with half a fixture.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("fixture: cannot write " + path.toStdString());
}

}

BackupBuilder::BackupBuilder(const QString& backupDir) : _dir(backupDir) { QDir().mkpath(backupDir); }

QString BackupBuilder::fileId(const QString& domain, const QString& relativePath)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((domain + u'-' + relativePath).toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString BackupBuilder::reserveFile(const QString& domain, const QString& relativePath)
{
    const QString id = fileId(domain, relativePath);
    // The row is listed whether or not the caller then writes the file. Only the folder is created
    // here: an ID starting "3fab" is stored as "3f/3fab...".
    _rows.push_back({id, domain, relativePath, 1, {}});
    const QString path = QDir(_dir).filePath(id.left(2) + u'/' + id);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

QString BackupBuilder::addFile(const QString& domain, const QString& relativePath, const QByteArray& content)
{
    const QString path = reserveFile(domain, relativePath);
    writeBytes(path, content);
    return path;
}

// The ID is taken as given, neither derived from domain and path nor checked against them.
void BackupBuilder::addRow(const QString& id, const QString& domain, const QString& relativePath, int flags,
                           const QByteArray& blob)
{
    _rows.push_back({id, domain, relativePath, flags, blob});
}

void BackupBuilder::writeInfoPlist(const QString& deviceName, const QString& productVersion,
                                   const QString& productType, const QString& lastBackupDate, bool sample)
{
    writeBytes(QDir(_dir).filePath(QStringLiteral("Info.plist")),
               xmlPlist({{u"Device Name"_qs, deviceName}, {u"Display Name"_qs, deviceName},
                         {u"Product Type"_qs, productType}, {u"Product Version"_qs, productVersion}},
                        lastBackupDate.isEmpty() ? std::vector<std::pair<QString, QString>>{}
                                                 : std::vector<std::pair<QString, QString>>{{u"Last Backup Date"_qs, lastBackupDate}},
                        sample ? std::vector<std::pair<QString, bool>>{{QLatin1String(kSampleMarkKey), true}}
                               : std::vector<std::pair<QString, bool>>{}));
}

// The flag is only recorded; the files this class writes stay plain either way.
void BackupBuilder::writeManifestPlist(bool encrypted)
{
    BplistWriter w;
    const int top = w.dictOf({{"IsEncrypted", w.boolean(encrypted)},
                              {"Version", w.ascii("10.0")},
                              {"WasPasscodeSet", w.boolean(true)}});
    writeBytes(QDir(_dir).filePath(QStringLiteral("Manifest.plist")), w.write(top));
}

void BackupBuilder::writeManifestDb(const QString& journalMode)
{
    const QString path = QDir(_dir).filePath(QStringLiteral("Manifest.db"));
    // An earlier database would make CREATE TABLE fail, so a second call starts afresh with all
    // rows.
    QFile::remove(path);
    FixtureDb db(path, journalMode);
    db.exec(QStringLiteral(
        "CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT, flags INTEGER, file BLOB);"
        "CREATE INDEX FilesDomainIdx ON Files(domain);"
        "CREATE INDEX FilesRelativePathIdx ON Files(relativePath);"
        "CREATE TABLE Properties (key TEXT PRIMARY KEY, value BLOB);"
        "BEGIN;"));
    auto insert = db.prepare(
        QStringLiteral("INSERT OR REPLACE INTO Files (fileID, domain, relativePath, flags, file) VALUES (?, ?, ?, ?, ?)"));
    // All inserts share one transaction. When two rows have the same ID the later one replaces the
    // earlier, and a null blob is stored as SQL NULL.
    for (const Row& r : _rows)
        insert.run({r.fileId, r.domain, r.relativePath, r.flags, r.blob.isNull() ? QVariant() : QVariant(r.blob)});
    db.exec(QStringLiteral("COMMIT;"));
}

qint64 appleNanos(const QString& isoUtc)
{
    const QDateTime t = QDateTime::fromString(isoUtc, Qt::ISODate);
    // 978307200 is the number of seconds from 1970 to the start of 2001 in UTC. Parts of a second
    // are dropped: "2001-01-01T00:00:01.500Z" gives 1000000000.
    return (t.toSecsSinceEpoch() - 978307200) * 1000000000LL;
}

double appleSeconds(const QString& isoUtc)
{
    const QDateTime t = QDateTime::fromString(isoUtc, Qt::ISODate);
    // Milliseconds are kept here, so the same text gives 1.5. The Z matters, as a text without it
    // is read as local time.
    return double(t.toMSecsSinceEpoch()) / 1000.0 - 978307200.0;
}

}
