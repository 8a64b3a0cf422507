/*
 * Decides when a screenshot run ends and with which exit code, from state kept in function-local
 * statics that all the calls share. Expected outputs wait in a map until they are written or fail.
 * A successful finish is put off while a started output is still in that map; the last such output
 * to be written, or a timer, then calls finish again. Whatever is left in the map at the real end
 * turns the exit code into 1.
 */
#include "platform/SnapshotRun.h"

#include "platform/SnapshotSettings.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <map>
#include <set>

namespace tw {

namespace {

bool& finishedFlag()
{
    static bool flag = false;
    return flag;
}

// Variable → path of the outputs still to be written.
std::map<QString, QString>& pendingOutputs()
{
    static std::map<QString, QString> pending;
    return pending;
}

// Outputs whose writer has been started; the end of the run waits for them.
std::set<QString>& underwayOutputs()
{
    static std::set<QString> underway;
    return underway;
}

// Set while the end of the run waits for underway outputs; cleared when the wait is over.
bool& waitingFlag()
{
    static bool flag = false;
    return flag;
}

// Set once the wait has run out, so that the timer's own finish(0) goes through instead of
// starting another wait.
bool& waitedFlag()
{
    static bool flag = false;
    return flag;
}

constexpr int kUnderwayWaitMs = 60000;

// Both collections are needed: a written output leaves the pending map but keeps its name in the
// underway set, and an expected output that never started is not worth waiting for.
bool anyUnderwayPending()
{
    for (const auto& [variable, path] : pendingOutputs())
        if (underwayOutputs().count(variable))
            return true;
    return false;
}

}

void SnapshotMode::expectOutputs(const SnapshotSettings& settings)
{
    const std::pair<const char*, const std::optional<QString>*> outputs[] = {
        {"ZQ_SHOT", &settings.snapshotShot()},
        {"ZQ_PDF", &settings.snapshotPdf()},
        {"ZQ_BATCH", &settings.snapshotBatch()},
        {"ZQ_EVIDENCE_LIST", &settings.snapshotEvidenceList()},
        {"ZQ_EVIDENCE_PDF", &settings.snapshotEvidencePdf()},
    };
    for (const auto& [variable, path] : outputs)
        if (*path)
            pendingOutputs()[QString::fromLatin1(variable)] = **path;
}

void SnapshotMode::underway(const char* variable)
{
    underwayOutputs().insert(QString::fromLatin1(variable));
}

void SnapshotMode::written(const char* variable)
{
    pendingOutputs().erase(QString::fromLatin1(variable));
    // Ends the run only if a finish(0) was put off earlier; otherwise the run goes on after its
    // last output.
    if (waitingFlag() && !anyUnderwayPending()) {
        waitingFlag() = false;
        finish(0);
    }
}

void SnapshotMode::fail(const char* variable, const QString& path, const QString& reason)
{
    std::fprintf(stderr, "Tallywick: %s was not written to %s: %s\n", variable, qPrintable(path), qPrintable(reason));
    // Dropped here so that finish does not report the same output a second time.
    pendingOutputs().erase(QString::fromLatin1(variable));
    finish(1);
}

void SnapshotMode::finish(int exitCode)
{
    if (finishedFlag())
        return;
    // A failing code skips the wait and ends the run at once, even with other outputs underway.
    if (exitCode == 0 && !waitedFlag() && anyUnderwayPending()) {
        // An output still being written ends the run when it is done, or fails it after the cap.
        if (!waitingFlag()) {
            waitingFlag() = true;
            QTimer::singleShot(kUnderwayWaitMs, QCoreApplication::instance(), [] {
                // The timer is not stopped when the outputs finish early, so it checks whether the
                // wait is still on.
                if (!waitingFlag())
                    return;
                waitingFlag() = false;
                waitedFlag() = true;
                finish(0);
            });
        }
        return;
    }
    finishedFlag() = true;
    waitingFlag() = false;
    for (const auto& [variable, path] : pendingOutputs()) {
        std::fprintf(stderr, "Tallywick: %s was not written to %s\n", qPrintable(variable), qPrintable(path));
        exitCode = 1;
    }
    pendingOutputs().clear();
    QCoreApplication::exit(exitCode);
}

void SnapshotMode::resetForTesting()
{
    finishedFlag() = false;
    waitingFlag() = false;
    waitedFlag() = false;
    pendingOutputs().clear();
    underwayOutputs().clear();
}

bool SnapshotMode::finished()
{
    return finishedFlag();
}

}
