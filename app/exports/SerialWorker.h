#pragma once

#include <QObject>
#include <QThreadPool>

#include <functional>

namespace tw::exports {

// Runs jobs one at a time, in the order they were queued, on a thread of its own. The answer to a
// job runs afterwards on the thread the worker was made on, and only while the object it was
// queued for still lives.
class SerialWorker : public QObject {
    Q_OBJECT
public:
    explicit SerialWorker(QObject* parent = nullptr);
    // Waits for every queued job.
    ~SerialWorker() override;

    // The report worker, which draws the report PDFs and writes the CSV files: made on first use,
    // owned by the application, which waits for its jobs before it quits.
    static SerialWorker& reports();

    void run(std::function<void()> job, QObject* receiver = nullptr, std::function<void()> done = {});
    // Queues a job behind the others and blocks until it has run.
    void runAndWait(const std::function<void()>& job);
    void waitForDone() { _pool.waitForDone(); }

private:
    QThreadPool _pool;
};

}
