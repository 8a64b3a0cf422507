/*
 * Collects files in memory and turns them into backup folders: addFile() reads the bytes at once,
 * and write() replays both lists through a new BackupBuilder without emptying them.
 */
#include "CategoryFixturesBackup.h"

#include "BackupBuilder.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace tw::test {

FixtureBackup::FixtureBackup() { QDir().mkpath(_tmp.filePath(u"work"_qs)); }

QString FixtureBackup::scratch(const QString& name) const { return _tmp.filePath(u"work/"_qs + name); }

void FixtureBackup::addFile(const QString& domain, const QString& relativePath, const QString& localFile)
{
    QFile f(localFile);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + localFile).toStdString());
    _files.append({domain, relativePath, f.readAll()});
}

QString FixtureBackup::write()
{
    // The counter is raised first, giving backup1, backup2 and so on beside the work folder; a
    // later call repeats earlier files plus new additions.
    BackupBuilder b(_tmp.filePath(u"backup%1"_qs.arg(++_written)));
    for (const FixtureFile& f : _files)
        b.addFile(f.domain, f.relativePath, f.content);
    for (const FixtureFile& f : _missing)
        b.addRow(BackupBuilder::fileId(f.domain, f.relativePath), f.domain, f.relativePath);
    b.writeManifestDb();
    return b.dir();
}

}
