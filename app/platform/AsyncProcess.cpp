#include "platform/AsyncProcess.h"

#include <QProcess>
#include <QPromise>

#include <memory>

namespace tw::platform {

QFuture<ProcessOutcome> startProcess(const QString& program, const QStringList& arguments)
{
    auto promise = std::make_shared<QPromise<ProcessOutcome>>();
    promise->start();
    QFuture<ProcessOutcome> future = promise->future();
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto finish = [promise, process](ProcessOutcome outcome) {
        if (promise->future().isFinished())
            return;
        promise->addResult(outcome);
        promise->finish();
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process, [finish](int code, QProcess::ExitStatus status) {
        finish({true, status == QProcess::NormalExit ? code : -1});
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish({false, -1});
        else if (process->state() == QProcess::NotRunning)
            finish({true, -1});
    });
    process->start();
    return future;
}

}
