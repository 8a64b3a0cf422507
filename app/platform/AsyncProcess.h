#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

namespace tw::platform {

struct ProcessOutcome {
    bool started = false;
    // The exit code; -1 when the child did not start or crashed.
    int exitCode = -1;
};

// Starts a child process with an argument list (never through a shell), its standard input closed
// and its output discarded. The future completes on the calling thread's event loop when the child
// ends; nothing waits for it.
QFuture<ProcessOutcome> startProcess(const QString& program, const QStringList& arguments);

// Ends the children still running: asks them to terminate, and kills those still there after
// `graceMs`. Their futures are left unfinished (the program is on its way out). Gives how many
// were running.
int endChildren(int graceMs);

// Children started by startProcess and still running.
int runningChildren();

}
