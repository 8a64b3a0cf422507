#pragma once

#include "device/AppleInstall.h"
#include "device/BackupRuns.h"
#include "device/DeviceDetails.h"
#include "device/DeviceLinkContext.h"
#include "device/DeviceScan.h"
#include "device/Pairing.h"

#include <QFuture>
#include <QStringList>

#include <optional>

class QThreadPool;

namespace tw::device {

// The asynchronous face of the device link for the screens. Each operation runs on a worker of
// the link's own pool, with the context taken when the link was made, and fails through its
// future with the errors of the synchronous function of the same name. Progress callbacks are
// called on the thread that started the operation, through its event loop.
class DeviceLink {
public:
    explicit DeviceLink(DeviceLinkContext context = DeviceLinkContext::current());

    QFuture<DeviceScan> scanDevices() const;
    QFuture<QStringList> listDevices() const;
    QFuture<std::optional<bool>> findMyEnabled(const QString& udid) const;
    QFuture<DeviceDetails> deviceDetails(const QString& udid) const;

    QFuture<QString> createBackup(const QString& destination, std::optional<qint64> usedBytes,
                                  const std::optional<QString>& password, const ProgressCallback& progress,
                                  const std::optional<QString>& udid) const;
    QFuture<void> restoreBackup(const QString& backupDir, const QString& udid, const ProgressCallback& progress,
                                const std::optional<QString>& password) const;
    QFuture<EncryptionOffResult> disableBackupEncryptionDetailed(const QString& udid, const QString& password) const;

    QFuture<PairResult> pairDevice(const QString& udid) const;
    QFuture<AppleInstall> installAppleDevices() const;

    const DeviceLinkContext& context() const { return _context; }

    // The workers; backups may hold one for hours, so they do not share the global pool.
    static QThreadPool* pool();

private:
    DeviceLinkContext _context;
};

}
