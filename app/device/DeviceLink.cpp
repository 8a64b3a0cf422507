/*
 * Moves the blocking device functions onto one shared thread pool and hands back futures. The
 * tasks work on copies of the context and arguments, so they do not refer back to the DeviceLink.
 * Percentages of a backup or restore return through a ProgressRelay as queued calls, so the
 * starting thread must run an event loop to receive them.
 */
#include "device/DeviceLink.h"

#include "device/DeviceQueries.h"

#include <QObject>
#include <QThreadPool>
#include <QtConcurrent>

#include <memory>

namespace tw::device {

namespace {

Q_GLOBAL_STATIC(QThreadPool, devicePool)

// Forwards percentages from the worker to the thread that started the run.
class ProgressRelay {
public:
    // The target belongs to the thread that constructs the relay, and queued calls run there. The
    // relay must therefore be made before the task starts, not inside it.
    explicit ProgressRelay(ProgressCallback callback) : _callback(std::move(callback)), _target(new QObject) {}
    // The target goes behind the percentages still queued for it: a deferred deletion posted from
    // here could be delivered before them (a wait that sends only deferred deletions) and drop them.
    ~ProgressRelay()
    {
        QMetaObject::invokeMethod(_target, [target = _target] { target->deleteLater(); }, Qt::QueuedConnection);
    }
    // A copy would share the target and schedule its deletion twice.
    ProgressRelay(const ProgressRelay&) = delete;
    ProgressRelay& operator=(const ProgressRelay&) = delete;

    ProgressCallback forwarder() const
    {
        // An empty callback gives an empty forwarder, which runWithProgress tests for, so no
        // events are queued for nobody.
        if (!_callback)
            return {};
        // Holds the bare target pointer, not the relay, so it may be called only while the relay
        // lives.
        return [target = _target, callback = _callback](int p) {
            QMetaObject::invokeMethod(target, [callback, p] { callback(p); }, Qt::QueuedConnection);
        };
    }

private:
    ProgressCallback _callback;
    QObject* _target;
};

}

DeviceLink::DeviceLink(DeviceLinkContext context) : _context(std::move(context)) {}

QThreadPool* DeviceLink::pool()
{
    // The initialiser runs once, even with several threads calling, so the limit is set before the
    // first task. Up to eight tasks run at a time and further ones wait; calls for the same device
    // are not serialised.
    static QThreadPool* const pool = [] {
        QThreadPool* p = devicePool();
        p->setMaxThreadCount(8);
        return p;
    }();
    return pool;
}

QFuture<DeviceScan> DeviceLink::scanDevices() const
{
    // The device:: prefix selects the free function; the bare name would find the member of the
    // same name.
    return QtConcurrent::run(pool(), [c = _context] { return device::scanDevices(c); });
}

QFuture<QStringList> DeviceLink::listDevices() const
{
    return QtConcurrent::run(pool(), [c = _context] { return device::listDevices(c); });
}

QFuture<std::optional<bool>> DeviceLink::findMyEnabled(const QString& udid) const
{
    return QtConcurrent::run(pool(), [c = _context, udid] { return device::findMyEnabled(c, udid); });
}

QFuture<DeviceDetails> DeviceLink::deviceDetails(const QString& udid) const
{
    return QtConcurrent::run(pool(), [c = _context, udid] { return device::deviceDetails(c, udid); });
}

QFuture<QString> DeviceLink::createBackup(const QString& destination, std::optional<qint64> usedBytes,
                                          const std::optional<QString>& password, const ProgressCallback& progress,
                                          const std::optional<QString>& udid) const
{
    // The task's share keeps the relay alive throughout the run. The last share may be dropped on
    // the worker, which is why the relay's destructor queues the deletion to the target's own
    // thread.
    auto relay = std::make_shared<ProgressRelay>(progress);
    return QtConcurrent::run(pool(), [c = _context, destination, usedBytes, password, relay, udid] {
        return device::createBackup(c, destination, usedBytes, password, relay->forwarder(), udid);
    });
}

QFuture<void> DeviceLink::restoreBackup(const QString& backupDir, const QString& udid, const ProgressCallback& progress,
                                        const std::optional<QString>& password) const
{
    auto relay = std::make_shared<ProgressRelay>(progress);
    return QtConcurrent::run(pool(), [c = _context, backupDir, udid, relay, password] {
        device::restoreBackup(c, backupDir, udid, relay->forwarder(), password);
    });
}

QFuture<EncryptionOffResult> DeviceLink::disableBackupEncryptionDetailed(const QString& udid,
                                                                         const QString& password) const
{
    return QtConcurrent::run(pool(), [c = _context, udid, password] {
        return device::disableBackupEncryptionDetailed(c, udid, password);
    });
}

QFuture<PairResult> DeviceLink::pairDevice(const QString& udid) const
{
    return QtConcurrent::run(pool(), [c = _context, udid] { return device::pairDevice(c, udid); });
}

QFuture<AppleInstall> DeviceLink::installAppleDevices() const
{
    // Copies just the environment, the one part of the context the install needs.
    return QtConcurrent::run(pool(), [env = _context.environment] { return device::installAppleDevices(env); });
}

}
