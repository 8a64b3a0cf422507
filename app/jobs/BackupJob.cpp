/*
 * Runs one backup through the device link and turns its future into the job's single end signal.
 * start() sends the start event, starts the stopwatch and hands the future to the watcher, whose
 * finished signal leads to ended(). There the result or its exception decides between succeeded
 * and failed, and the usage event goes out just before that signal.
 */
#include "jobs/BackupJob.h"

#include "platform/Log.h"
#include "device/DeviceErrors.h"
#include "errors/Failure.h"
#include "telemetry/Telemetry.h"

#include <QDir>
#include <QPointer>

#include <cmath>

namespace tw {

namespace {

std::optional<device::BackupError> backupErrorOf(const std::exception_ptr& error)
{
    // An exception_ptr can't be inspected directly, so it is rethrown to find its type; any type
    // other than BackupError gives none.
    try {
        std::rethrow_exception(error);
    } catch (const device::BackupError& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

}

BackupJob::BackupJob(device::DeviceLink link, BackupRequest request, ListBackups listBackups)
    : _link(std::move(link))
    , _request(std::move(request))
    , _listBackups(std::move(listBackups))
{
    // Connected before start() sets a future, so that even a run that finishes at once is not
    // missed.
    connect(&_watcher, &QFutureWatcherBase::finished, this, &BackupJob::ended);
}

QString BackupJob::destination(const QString& outputDir)
{
    return QDir(outputDir).filePath(QStringLiteral("backup"));
}

void BackupJob::start()
{
    Telemetry::Properties p;
    p["ios"] = _request.ios.toStdString();
    p["premiere"] = _request.first;
    p["chiffree"] = _request.encryptionRequested || _request.deviceEncrypts;
    Telemetry::send(QStringLiteral("sauvegarde_lancee"), std::move(p));
    _stopwatch.start();

    // The link may still call back after the job is deleted; the guarded pointer then reads null
    // and the report is dropped.
    QPointer<BackupJob> self(this);
    auto progress = [self](int pct) {
        if (!self)
            return;
        // Keeps the highest value for the failure event, while the raw one is emitted: after 40, a
        // report of 35 leaves 40 here.
        self->_pct = std::max(self->_pct, pct);
        emit self->progress(pct);
    };
    QFuture<QString> future;
    try {
        future = _link.createBackup(destination(_request.outputDir), _request.usedBytes, _request.password, progress,
                                    _request.udid);
    } catch (...) {
        // A call that throws before giving a future becomes a failed future, so ended() handles
        // both kinds of failure.
        future = QtFuture::makeExceptionalFuture<QString>(std::current_exception());
    }
    _watcher.setFuture(future);
}

qint64 BackupJob::elapsedMinutes() const
{
    // Rounds to the nearest minute: 89,999 ms gives 1, 90,000 ms gives 2, and under 30 seconds
    // gives 0.
    return std::llround(double(_stopwatch.elapsed()) / 60000.0);
}

void BackupJob::ended()
{
    QString folder;
    std::exception_ptr error;
    try {
        folder = _watcher.future().result();
    } catch (...) {
        error = std::current_exception();
    }

    if (!error) {
        std::optional<BackupListEntry> made;
        try {
            // Takes the first readable entry of this device in the order the listing gives.
            // Without one, the event says size 0 and not encrypted.
            for (const BackupListEntry& b : _listBackups(_request.outputDir))
                if (b.udid == _request.udid && !b.unreadable) {
                    made = b;
                    break;
                }
        } catch (...) {
            // The backup itself succeeded; only the event's size is unknown.
            Failure::caught(lcJobs(), "listing the new backup");
        }
        Telemetry::Properties p;
        p["ios"] = _request.ios.toStdString();
        p["taille_go"] = made ? Telemetry::gigabytes(made->size) : 0.0;
        p["duree_min"] = elapsedMinutes();
        p["chiffree"] = made && made->encrypted;
        p["chiffrement_demande"] = _request.encryptionRequested;
        p["premiere"] = _request.first;
        Telemetry::send(QStringLiteral("sauvegarde_reussie"), std::move(p));
        emit succeeded(folder);
        return;
    }

    const std::optional<device::BackupError> run = backupErrorOf(error);
    Telemetry::Properties p;
    p["ios"] = _request.ios.toStdString();
    // -999 stands for an error that is not a BackupError and so has no exit code.
    p["code"] = run ? run->exitCode() : -999;
    // The run's own account: its last percentages may still be on their way to this thread.
    p["pct"] = std::max(_pct, run ? run->percent() : 0);
    p["duree_min"] = elapsedMinutes();
    if (run && run->freeBytes())
        p["libre_go"] = Telemetry::gigabytes(*run->freeBytes());
    if (_request.usedBytes)
        p["iphone_go"] = Telemetry::gigabytes(*_request.usedBytes);
    Telemetry::send(QStringLiteral("sauvegarde_echec"), std::move(p));
    emit failed(Failure::caught(lcJobs(), "the backup", error).text);
}

}
