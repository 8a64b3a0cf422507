/*
 * Runs one child to its end on the calling thread, waiting in short slices. Each pass looks at the
 * ending flag, then the deadline, then the output, so a silent child cannot hide the first two.
 * endAllRuns only sets two atomics and each run ends its own child, because a QProcess must be
 * used from its own thread.
 */
#include "platform/ChildProcess.h"

#include "platform/ChildLifetime.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>
#include <atomic>

namespace tw::platform {

namespace {

// How often a waiting run looks whether the program is ending.
constexpr int kEndCheckMs = 100;

std::atomic<bool> ending{false};
std::atomic<int> endGraceMs{0};

// With 5000 ms left this gives 100, with 30 left 30, past the deadline 0. An unlimited deadline is
// handled first because its remaining time is -1, which the clamp would turn into 0 and leave the
// loop spinning.
int sliceMs(const QDeadlineTimer& deadline)
{
    if (deadline.isForever())
        return kEndCheckMs;
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, kEndCheckMs));
}

}

void endAllRuns(int graceMs)
{
    // Stored before the flag, so a run that sees the flag also sees the grace meant for it.
    endGraceMs = qMax(0, graceMs);
    ending = true;
}

ProcessResult runProcess(const ProcessRequest& request)
{
    ProcessResult result;
    QProcess process;
    process.setProgram(request.program);
    process.setArguments(request.arguments);
    if (request.environment)
        process.setProcessEnvironment(*request.environment);
    process.setStandardInputFile(QProcess::nullDevice());
    if (request.mergeChannels)
        process.setProcessChannelMode(QProcess::MergedChannels);
    else if (request.discardStandardError)
        process.setStandardErrorFile(QProcess::nullDevice());

    endWithThisProcess(process);
    if (ending) {
        result.startError = QStringLiteral("the program is ending");
        return result;
    }
    process.start();
    if (!process.waitForStarted(-1)) {
        result.startError = process.errorString();
        return result;
    }
    result.started = true;

    auto drain = [&] {
        const QByteArray chunk = process.readAllStandardOutput();
        if (chunk.isEmpty())
            return;
        if (request.onOutput)
            request.onOutput(chunk);
        else
            result.out += chunk;
    };

    const QDeadlineTimer deadline =
        request.timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(request.timeoutMs);
    bool stopped = false;
    while (process.state() != QProcess::NotRunning) {
        if (ending) {
            stopped = true;
            process.terminate();
            if (!process.waitForFinished(endGraceMs)) {
                process.kill();
                process.waitForFinished(-1);
            }
            break;
        }
        if (deadline.hasExpired()) {
            result.timedOut = true;
            process.kill();
            process.waitForFinished(-1);
            break;
        }
        // This also fails at once when the child has closed its output but lives on; the
        // waitForFinished below then uses up the slice instead of letting the loop spin.
        if (process.waitForReadyRead(sliceMs(deadline))) {
            drain();
            continue;
        }
        // No output for a while, or the child closed it; what it wrote meanwhile is kept.
        if (process.state() != QProcess::NotRunning)
            process.waitForFinished(sliceMs(deadline));
        drain();
    }
    // Collects what was still buffered when the loop was left by a break or never entered.
    drain();
    if (!request.mergeChannels && !request.discardStandardError)
        result.err = process.readAllStandardError();

    // Tested before the exit status, because a child killed here can end as a crash and would be
    // reported as crashed.
    if (result.timedOut || stopped) {
        result.exitCode = -1;
    } else if (process.exitStatus() == QProcess::CrashExit) {
        result.crashed = true;
        result.exitCode = -1;
    } else {
        result.exitCode = process.exitCode();
    }
    return result;
}

}
