/*
 * Picks the backup a screenshot run shows on its report page, by resolving the backup folder from
 * settings, the saved preference or the home directory and searching its listing in order.
 */
#include "screens/ReportSnapshotStart.h"

#include "platform/PreferenceStore.h"
#include "platform/SnapshotSettings.h"
#include "backup/BackupLibrary.h"

#include <QDir>

namespace tw {

QString snapshotOutputDir()
{
    const SnapshotSettings& zq = SnapshotSettings::current();
    std::optional<QString> folder = zq.snapshotDir();
    if (!folder)
        folder = PreferenceStore::contains(QStringLiteral("outputDir"))
                     ? std::optional<QString>(PreferenceStore::string(QStringLiteral("outputDir")))
                     : std::nullopt;
    // An empty path from either source counts as none and falls through to the home folder.
    if (folder && !folder->isEmpty())
        return *folder;
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        home = qEnvironmentVariable("USERPROFILE");
    if (home.isEmpty())
        home = QStringLiteral("C:\\Users\\Public");
    return QDir(home).filePath(QStringLiteral("Quenbry"));
}

std::optional<BackupListEntry> snapshotReportBackup()
{
    const SnapshotSettings& zq = SnapshotSettings::current();
    if (!zq.modeOn() || zq.snapshotPage() != QLatin1String("report"))
        return std::nullopt;
    std::vector<BackupListEntry> backups;
    try {
        backups = listBackups(snapshotOutputDir());
    } catch (const std::exception&) {
        // A listing that throws a standard exception gives the same result as a folder without
        // backups.
        return std::nullopt;
    }
    // For an encrypted entry followed by a plain one, the plain one is returned without a password
    // and the encrypted one with it; the password is not tried here.
    for (const BackupListEntry& b : backups)
        if (!b.encrypted || zq.snapshotPassword())
            return b;
    return std::nullopt;
}

}
