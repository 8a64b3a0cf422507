#include "platform/ChildProcess.h"

#include "platform/ChildLifetime.h"

#include <QDeadlineTimer>
#include <QProcess>

namespace tw::platform {

namespace {

int remainingMs(const QDeadlineTimer& deadline)
{
    if (deadline.isForever())
        return -1;
    return static_cast<int>(qMax<qint64>(0, deadline.remainingTime()));
}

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
    while (process.state() != QProcess::NotRunning) {
        if (process.waitForReadyRead(remainingMs(deadline))) {
            drain();
            continue;
        }
        // No more output: the child ended, closed its output, or the time is up.
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(remainingMs(deadline))) {
            result.timedOut = true;
            process.kill();
            process.waitForFinished(-1);
        }
        break;
    }
    drain();
    if (!request.mergeChannels && !request.discardStandardError)
        result.err = process.readAllStandardError();

    if (result.timedOut) {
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
