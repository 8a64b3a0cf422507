/*
 * Runs children from the event loop and settles each one's promise from its signals. startProcess
 * puts the process in a shared set; finish, reached from the finished or the error signal, takes
 * it out, completes the future and schedules the deletion. The set has no lock, so these functions
 * belong on one thread. endChildren cuts the signals and deletes the processes itself.
 */
#include "platform/AsyncProcess.h"

#include "platform/ChildLifetime.h"

#include <QProcess>
#include <QDeadlineTimer>
#include <QPromise>
#include <QSet>
#include <QTimer>

#include <algorithm>

#include <memory>

namespace tw::platform {

namespace {

// The children running, so that the program's end can end them too (a child left alone would go
// on converting for nobody).
QSet<QProcess*>& children()
{
    static QSet<QProcess*> set;
    return set;
}

}

QFuture<ProcessOutcome> startProcess(const QString& program, const QStringList& arguments, int deadlineMs, int graceMs)
{
    // Shared because a QPromise can only be moved, while both handlers below hold a copy of
    // finish.
    auto promise = std::make_shared<QPromise<ProcessOutcome>>();
    promise->start();
    QFuture<ProcessOutcome> future = promise->future();
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    endWithThisProcess(*process);
    // Set when the deadline ended the child.
    auto late = std::make_shared<bool>(false);
    auto finish = [promise, process](ProcessOutcome outcome) {
        children().remove(process);
        // Both signals may come for one child: the first settles the future, the second must not
        // add another result.
        if (promise->future().isFinished())
            return;
        promise->addResult(outcome);
        promise->finish();
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process, [finish, late](int code, QProcess::ExitStatus status) {
        // A normal exit with 3 gives 3; a child that exits with 0 after its deadline gives -1 and
        // timedOut.
        finish({true, status == QProcess::NormalExit && !*late ? code : -1, *late});
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish, process, late](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish({false, -1});
        else if (process->state() == QProcess::NotRunning)
            finish({true, -1, *late});
    });
    // Registered before the start, because a failure may be reported from within start() and
    // finish must then find the entry to remove.
    children().insert(process);
    process->start();
    if (deadlineMs >= 0) {
        auto* deadline = new QTimer(process);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, process, [process, late, graceMs] {
            if (process->state() == QProcess::NotRunning)
                return;
            *late = true;
            process->terminate();
            QTimer::singleShot(std::max(0, graceMs), process, [process] {
                if (process->state() != QProcess::NotRunning)
                    process->kill();
            });
        });
        deadline->start(deadlineMs);
    }
    return future;
}

int endChildren(int graceMs)
{
    const QList<QProcess*> running = children().values();
    children().clear();
    for (QProcess* p : running) {
        // Handlers go first: the waits below would otherwise run finish and schedule a deletion of
        // a process deleted here.
        p->disconnect();
        p->terminate();
    }
    QDeadlineTimer grace(graceMs);
    for (QProcess* p : running) {
        // The children share one grace: if the first takes 300 of 500 ms, the next has 200 left,
        // and later ones get at least 1 ms.
        if (p->state() != QProcess::NotRunning && !p->waitForFinished(int(std::max<qint64>(1, grace.remainingTime())))) {
            p->kill();
            p->waitForFinished(1000);
        }
        delete p;
    }
    return int(running.size());
}

int runningChildren()
{
    return int(children().size());
}

}
