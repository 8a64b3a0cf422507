#pragma once

#include "CategoryFixtures.h"

#include <QTemporaryDir>

namespace tw::test {

// The file ID under which a backup stores a file: SHA-1 of domain, "-" and relative path, in hex.
QString fixtureFileId(const QString& domain, const QString& relativePath);

// Writes a plain backup folder: Manifest.db listing every file and each file's content at its
// stored path. Files in `missing` are listed in the manifest without stored content.
void writeFixtureBackup(const QString& dir, const QList<FixtureFile>& files, const QList<FixtureFile>& missing = {});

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
    void add(const QList<FixtureFile>& fs) { _files += fs; }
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
