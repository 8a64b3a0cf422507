/*
 * Restores one backup folder through the device link and reports the end from the watcher's
 * finished signal. start() first applies restoreRefusal(); a refused folder leaves the watcher
 * unused and fails through a timer instead.
 */
#include "jobs/RestoreJob.h"

#include "errors/Failure.h"
#include "jobs/RestoreRule.h"
#include "platform/Log.h"

#include <QPointer>
#include <QTimer>

namespace tw {

RestoreJob::RestoreJob(device::DeviceLink link, QString backupPath, QString udid, std::optional<QString> password)
    : _link(std::move(link))
    , _path(std::move(backupPath))
    , _udid(std::move(udid))
    , _password(std::move(password))
{
    connect(&_watcher, &QFutureWatcherBase::finished, this, [this] {
        try {
            // The future carries no value; waiting on it is what rethrows the run's exception
            // here.
            _watcher.future().waitForFinished();
        } catch (...) {
            emit failed(Failure::caught(lcJobs(), "the restore").text);
            return;
        }
        emit succeeded(_path);
    });
}

void RestoreJob::start()
{
    // Refused before the device link is asked anything; the end comes after start() returns, as a run's does.
    if (const std::optional<QString> refusal = restoreRefusal(_path)) {
        // With this job as the timer's context, the failure is dropped if the job is deleted
        // first.
        QTimer::singleShot(0, this, [this, text = *refusal] { emit failed(text); });
        return;
    }
    QPointer<RestoreJob> self(this);
    auto progress = [self](int pct) {
        if (self)
            emit self->progress(pct);
    };
    QFuture<void> future;
    try {
        future = _link.restoreBackup(_path, _udid, progress, _password);
    } catch (...) {
        // An exception thrown by the call itself takes the same path as one from the run.
        future = QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
    _watcher.setFuture(future);
}

}
