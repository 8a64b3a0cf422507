#include "CategoryFixturesBackup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <stdexcept>

namespace tw::test {

QString fixtureFileId(const QString& domain, const QString& relativePath)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((domain + u'-' + relativePath).toUtf8(), QCryptographicHash::Sha1).toHex());
}

void writeFixtureBackup(const QString& dir, const QList<FixtureFile>& files, const QList<FixtureFile>& missing)
{
    QDir().mkpath(dir);
    FixtureDb db(QDir(dir).filePath(u"Manifest.db"_qs));
    db.exec(u"CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT, flags INTEGER, file BLOB);"
            "CREATE INDEX FilesDomainIdx ON Files(domain); CREATE INDEX FilesRelativePathIdx ON Files(relativePath);"
            "CREATE TABLE Properties (key TEXT PRIMARY KEY, value BLOB); BEGIN;"_qs);
    auto list = [&](const FixtureFile& f) {
        const QString id = fixtureFileId(f.domain, f.relativePath);
        db.run(u"INSERT OR REPLACE INTO Files VALUES (?, ?, ?, 1, NULL)"_qs, {id, f.domain, f.relativePath});
        return id;
    };
    for (const FixtureFile& f : files) {
        const QString id = list(f);
        QDir(dir).mkpath(id.left(2));
        QFile out(QDir(dir).filePath(id.left(2) + u'/' + id));
        if (!out.open(QIODevice::WriteOnly) || out.write(f.content) != f.content.size())
            throw std::runtime_error(("cannot write " + out.fileName()).toStdString());
    }
    for (const FixtureFile& f : missing)
        list(f);
    db.exec(u"COMMIT"_qs);
}

FixtureBackup::FixtureBackup() { QDir().mkpath(_tmp.filePath(u"work"_qs)); }

QString FixtureBackup::scratch(const QString& name) const { return _tmp.filePath(u"work/"_qs + name); }

void FixtureBackup::addFile(const QString& domain, const QString& relativePath, const QString& localFile)
{
    _files.append(fromDisk(domain, relativePath, localFile));
}

QString FixtureBackup::write()
{
    const QString dir = _tmp.filePath(u"backup%1"_qs.arg(++_written));
    writeFixtureBackup(dir, _files, _missing);
    return dir;
}

}
