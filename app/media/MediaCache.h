#pragma once

#include <QDateTime>
#include <QString>

namespace tw::media {

// Where media copies live. Copies of a plain backup's files go to the kept cache
// {temp}/quenbry_media; copies made from an encrypted backup's decrypted files go under the
// private decrypted-copy folder, which is purged at every start. Inside either, each backup has a
// folder of its own (16 hex digits of the SHA-1 of its folder's path), since a file ID is the same
// in every phone's backup for the same file.
namespace MediaCache {

// The kept cache's root (not created).
QString keptRoot();

// The folder of the copies made from `source` (a backup's stored file, or a decrypted copy of one):
// created when missing. Throws FileSystemError when it cannot be made.
QString folderFor(const QString& source);

// A short stamp of `source`'s size and modification time as they are now.
QString stampOf(const QString& source);

// The name of a copy made from `source`: its base name, a stamp of its size and modification time,
// then `suffix`. A backup that replaces the file under the same ID gets a new name, so a copy is
// only ever used while its source is the one it was made from.
QString copyName(const QString& source, const QString& suffix);

// The path of the copy of `source` with `suffix` (copyName) in its folder (folderFor), or in
// `subfolder` of it. Throws as folderFor.
QString entryFor(const QString& source, const QString& suffix, const QString& subfolder = {});

// Removes the part files left by runs that ended before `started` (a crash, a kill) below the kept
// cache. Part files of a run still going on are newer and stay.
void removeLeftovers(const QDateTime& started);

// Whether a file the cache made can be used: not empty and, for a JPEG, whole from its start to
// its end marker (what a full disk or a killed writer leaves is not).
bool isWhole(const QString& file);

// Whether the cache holds `entry` as a file that can be used. One that is empty or does not decode
// counts as absent and is removed, so that it is made again.
bool holds(const QString& entry);

// Moves a finished `part` file onto `target`. When `target` appeared meanwhile (another request
// made it), the part file is dropped and the existing target kept. A part that is not whole is
// dropped. False when no usable target exists after.
bool publish(const QString& part, const QString& target);

}

}
