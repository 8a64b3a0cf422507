#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tw::platform {

// One run of a child process, started with an argument list (never through a shell) and with its
// standard input closed.
struct ProcessRequest {
    QString program;
    QStringList arguments;
    // The child's whole environment; none inherits this process's environment.
    std::optional<QProcessEnvironment> environment;
    // Milliseconds before the child is killed; negative waits for its end without limit.
    int timeoutMs = -1;
    // Standard error goes into `out` in arrival order instead of `err`.
    bool mergeChannels = false;
    bool discardStandardError = false;
    // Called with each chunk of standard output as it arrives; such chunks are not kept in `out`.
    std::function<void(const QByteArray&)> onOutput;
};

struct ProcessResult {
    bool started = false;
    // The child's exit code; -1 when it did not start, crashed, was killed after the time-out or
    // was ended with the program.
    int exitCode = -1;
    bool crashed = false;
    bool timedOut = false;
    QByteArray out;
    QByteArray err;
    // Why the program could not be started.
    QString startError;
};

// Runs the child to its end on the calling thread, which needs no event loop.
ProcessResult runProcess(const ProcessRequest& request);

// For the program's end: every run under way, on any thread, asks its child to terminate and kills
// it when it is still there after `graceMs`; runs asked for from now on do not start.
void endAllRuns(int graceMs);

}
