#pragma once

#include "jobs/Job.h"
#include "backup/BackupLibrary.h"
#include "device/DeviceLink.h"

#include <QElapsedTimer>
#include <QFutureWatcher>

#include <functional>
#include <optional>
#include <vector>

namespace tw {

// What a backup run needs, noted when the user starts it.
struct BackupRequest {
    QString outputDir;
    QString udid;
    // The device's version for the usage events; empty without a device.
    QString ios;
    std::optional<qint64> usedBytes;
    // Turns encryption on first; none for a plain backup or a device that already encrypts.
    std::optional<QString> password;
    // No backup of this device in the folder yet.
    bool first = false;
    bool encryptionRequested = false;
    bool deviceEncrypts = false;
};

// A full backup of the device into {outputDir}/backup, with the usage events of its start and end.
// It succeeds with the folder that holds the backup and fails with the error's text.
class BackupJob : public Job {
    Q_OBJECT
public:
    using ListBackups = std::function<std::vector<BackupListEntry>(const QString& outputDir)>;

    BackupJob(device::DeviceLink link, BackupRequest request, ListBackups listBackups);

    void start() override;

    static QString destination(const QString& outputDir);

private:
    void ended();
    qint64 elapsedMinutes() const;

    device::DeviceLink _link;
    BackupRequest _request;
    ListBackups _listBackups;
    QElapsedTimer _stopwatch;
    int _pct = 0;
    QFutureWatcher<QString> _watcher;
};

}
