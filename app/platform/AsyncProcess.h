#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

namespace tw::platform {

struct ProcessOutcome {
    bool started = false;
    // The exit code; -1 when the child did not start or crashed.
    int exitCode = -1;
    // Ended at its deadline.
    bool timedOut = false;
};

// Starts a child process with an argument list (never through a shell), its standard input closed
// and its output discarded. The future completes on the calling thread's event loop when the child
// ends; nothing waits for it. With a `deadlineMs` (not negative) a child still running then is asked
// to terminate and killed when it is still there `graceMs` later (a child blocked in a system call
// may not answer the first).
QFuture<ProcessOutcome> startProcess(const QString& program, const QStringList& arguments, int deadlineMs = -1,
                                     int graceMs = 500);

// Ends the children still running: asks them to terminate, and kills those still there after
// `graceMs`. Their futures are left unfinished (the program is on its way out). Gives how many
// were running.
int endChildren(int graceMs);

// Children started by startProcess and still running.
int runningChildren();

}
