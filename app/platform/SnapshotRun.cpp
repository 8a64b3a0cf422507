#include "platform/SnapshotRun.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace tw {

namespace {

constexpr int kUnderwayWaitMs = 60000;

}

SnapshotRun::SnapshotRun(SnapshotSettings settings, QObject* parent)
    : QObject(parent)
    , _settings(std::move(settings))
{
    const std::pair<const char*, const std::optional<QString>*> outputs[] = {
        {"ZQ_SHOT", &_settings.snapshotShot()},
        {"ZQ_PDF", &_settings.snapshotPdf()},
        {"ZQ_BATCH", &_settings.snapshotBatch()},
        {"ZQ_EVIDENCE_LIST", &_settings.snapshotEvidenceList()},
        {"ZQ_EVIDENCE_PDF", &_settings.snapshotEvidencePdf()},
    };
    for (const auto& [variable, path] : outputs)
        if (*path)
            _pending[QString::fromLatin1(variable)] = **path;
}

bool SnapshotRun::anyUnderwayPending() const
{
    for (const auto& [variable, path] : _pending)
        if (_underway.count(variable))
            return true;
    return false;
}

void SnapshotRun::underway(const char* variable)
{
    _underway.insert(QString::fromLatin1(variable));
}

void SnapshotRun::written(const char* variable)
{
    _pending.erase(QString::fromLatin1(variable));
    if (_waiting && !anyUnderwayPending()) {
        _waiting = false;
        finish(0);
    }
}

void SnapshotRun::fail(const char* variable, const QString& path, const QString& reason)
{
    std::fprintf(stderr, "Tallywick: %s was not written to %s: %s\n", variable, qPrintable(path), qPrintable(reason));
    _pending.erase(QString::fromLatin1(variable));
    finish(1);
}

void SnapshotRun::finish(int exitCode)
{
    if (_finished)
        return;
    if (exitCode == 0 && !_waited && anyUnderwayPending()) {
        // An output still being written ends the run when it is done, or fails it after the cap.
        if (!_waiting) {
            _waiting = true;
            QTimer::singleShot(kUnderwayWaitMs, this, [this] {
                if (!_waiting)
                    return;
                _waiting = false;
                _waited = true;
                finish(0);
            });
        }
        return;
    }
    _finished = true;
    _waiting = false;
    for (const auto& [variable, path] : _pending) {
        std::fprintf(stderr, "Tallywick: %s was not written to %s\n", qPrintable(variable), qPrintable(path));
        exitCode = 1;
    }
    _pending.clear();
    QCoreApplication::exit(exitCode);
}

}
