#pragma once

#include "CategoryFixtures.h"

namespace tw::test {

// The file ID under which a backup stores a file: SHA-1 of domain, "-" and relative path, in hex.
QString fixtureFileId(const QString& domain, const QString& relativePath);

// Writes a plain backup folder: Manifest.db listing every file and each file's content at its
// stored path. Files in `missing` are listed in the manifest without stored content.
void writeFixtureBackup(const QString& dir, const QList<FixtureFile>& files, const QList<FixtureFile>& missing = {});

}
