/*
 * Queues jobs on a pool of one thread, which makes them run in turn. run() posts the answer back
 * to the thread the worker lives in, so it needs an event loop there; runAndWait() uses a
 * semaphore instead and needs none.
 */
#include "exports/SerialWorker.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSemaphore>

#include <memory>

namespace tw::exports {

namespace {

struct Answer {
    QPointer<QObject> receiver;
    std::function<void()> done;
};

}

SerialWorker::SerialWorker(QObject* parent)
    : QObject(parent)
{
    _pool.setMaxThreadCount(1);
}

SerialWorker::~SerialWorker()
{
    _pool.waitForDone();
}

SerialWorker& SerialWorker::reports()
{
    static QPointer<SerialWorker> worker;
    if (!worker) {
        QCoreApplication* app = QCoreApplication::instance();
        worker = new SerialWorker(app);
        if (app)
            connect(app, &QCoreApplication::aboutToQuit, worker, &SerialWorker::waitForDone);
    }
    return *worker;
}

void SerialWorker::run(std::function<void()> job, QObject* receiver, std::function<void()> done)
{
    std::unique_ptr<Answer> answer;
    if (receiver && done)
        answer.reset(new Answer{receiver, std::move(done)});
    // The answer is only moved on the worker's thread; it is looked at and freed on this one.
    _pool.start([this, job = std::move(job), answer = std::shared_ptr<Answer>(std::move(answer))]() mutable {
        job();
        // Frees what the job captured here, on the worker's thread, before the answer is posted.
        job = nullptr;
        if (!answer)
            return;
        QMetaObject::invokeMethod(
            this,
            [answer = std::move(answer)] {
                if (answer->receiver)
                    answer->done();
            },
            Qt::QueuedConnection);
    });
}

void SerialWorker::runAndWait(const std::function<void()>& job)
{
    // Shared, so that it outlives the release on the worker's side.
    auto finished = std::make_shared<QSemaphore>();
    // The reference to the job stays good because the caller is blocked until the release. Not to
    // be called from within a job: the only thread would then wait for itself.
    run([&job, finished] {
        job();
        finished->release();
    });
    finished->acquire();
}

}
