#pragma once

#include "jobs/Job.h"
#include "device/DeviceLink.h"

#include <QFutureWatcher>

#include <optional>

namespace tw {

// Restores the backup folder onto the device; the device link checks the connection, Find My and
// the password again before the tool starts. Fails with the error's text, and at once, without a
// device call, for a folder that is never restored (a generated sample).
class RestoreJob : public Job {
    Q_OBJECT
public:
    RestoreJob(device::DeviceLink link, QString backupPath, QString udid, std::optional<QString> password);

    void start() override;

private:
    device::DeviceLink _link;
    QString _path;
    QString _udid;
    std::optional<QString> _password;
    QFutureWatcher<void> _watcher;
};

}
