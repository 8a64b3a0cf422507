#pragma once

#include "records/Records.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace tw {

// One backup found under {outputDir}/backup.
struct BackupListEntry {
    QString udid;        // the name of the folder under backup/
    QString path;        // the folder that holds Manifest.db
    QString deviceName;  // "iPhone" without a readable Info.plist
    QString ios;
    QString date;        // Last Backup Date, else the change time of Manifest.db (ISO-8601 UTC), else empty
    qint64 size = 0;     // bytes of all files under `path`
    bool encrypted = false;
    bool sample = false; // a generated sample, see isSampleBackup
    // The folder under backup/ (`path`) could not be read: nothing else of it is known.
    bool unreadable = false;
};

// The backups under {outputDir}/backup, newest first by `date`. Reads files only. A backup/ folder
// that exists but cannot be listed throws FileSystemError (its path the detail); a folder under it
// that cannot be read is listed last, marked unreadable.
std::vector<BackupListEntry> listBackups(const QString& outputDir);

// The folder that holds the backup's Manifest.db: `dir` itself, {dir}/{udid}, or one of its
// subfolders c (or c/c); none when there is none.
std::optional<QString> findBackupDir(const QString& dir, const std::optional<QString>& udid = {});

// Whether a backup folder still holds its backup: its Manifest.db is a regular file there.
bool holdsManifest(const QString& backupDir);

// The Info.plist values (binary or XML); none when it is missing, unreadable or holds no dictionary.
std::optional<DeviceInfo> readBackupInfo(const QString& backupDir);

// Whether the backup is encrypted: its Manifest.plist says so.
bool isEncryptedBackup(const QString& backupDir);

// The key of Info.plist that marks a generated sample backup (its value true). A sample holds made-up
// data: it is shown as a sample and never restored onto a phone.
inline constexpr const char* kSampleMarkKey = "Tallywick Sample";

// Whether the backup folder's Info.plist carries the sample mark.
bool isSampleBackup(const QString& backupDir);

// Parts of the above, exposed for their own tests.
std::optional<bool> manifestPlistEncrypted(const QByteArray& bytes);  // the root dictionary's IsEncrypted
bool manifestDbReadable(const QString& backupDir);  // missing, or begins with the SQLite header
qint64 dirSize(const QString& dir);
QString manifestDate(const QString& backupDir);

}
