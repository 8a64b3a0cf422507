#pragma once

#include "CategoryFixtures.h"

#include <QList>
#include <QTemporaryDir>

namespace tw::test {

// One file to be put into a backup under its domain and relative path.
struct FixtureFile {
    QString domain;
    QString relativePath;
    QByteArray content;
};

// A backup assembled in a temporary folder: build phone databases at scratch paths, add them and
// any other files, then write the backup folder.
class FixtureBackup {
public:
    FixtureBackup();
    // A scratch path for a database or file to be added.
    QString scratch(const QString& name) const;
    // Adds the file at `localFile` under its domain and relative path.
    void addFile(const QString& domain, const QString& relativePath, const QString& localFile);
    void add(const FixtureFile& f) { _files.append(f); }
    // Listed in the manifest, content not stored.
    void addMissing(const QString& domain, const QString& relativePath) { _missing.append({domain, relativePath, {}}); }
    // Writes the backup folder (a new one on every call) and returns its path.
    QString write();

private:
    QTemporaryDir _tmp;
    QList<FixtureFile> _files;
    QList<FixtureFile> _missing;
    int _written = 0;
};

}
