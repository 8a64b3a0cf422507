#pragma once

#include "assistant/AiHistory.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent>

#include <utility>

namespace tw::assistant {

// The dialogs' reads and writes of the answer history: one at a time on a thread of their own, in
// the order they were queued, so that a read queued after a write sees it and the window never
// waits for a file of many megabytes. The program waits for the queued jobs when it quits. A future
// of the queue is never waited for before it ends: Qt would run its job at once on the waiting
// thread, ahead of the others.
class HistoryQueue {
public:
    // Queues any job behind the others; its future gives what it returns or throws.
    template <class Job>
    static auto run(Job job)
    {
        return QtConcurrent::run(&pool(), std::move(job));
    }

    static QFuture<std::vector<AiHistoryEntry>> load(const QString& backupPath);
    // `beforeReplace` as for AiHistory::add.
    static QFuture<void> add(const QString& backupPath, AiHistoryEntry entry, std::function<void()> beforeReplace = {});
    static QFuture<void> remove(const QString& backupPath, const QString& id);
    static QFuture<void> clear(const QString& backupPath);

private:
    static QThreadPool& pool();
};

}
