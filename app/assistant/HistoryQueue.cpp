/*
 * Runs the loads and changes of the answer history as jobs on a pool limited to one thread, which
 * is what makes them execute in the order they were queued. Each job captures copies of its
 * arguments, since it may run after the caller's own have gone.
 */
#include "assistant/HistoryQueue.h"

#include <QCoreApplication>

namespace tw::assistant {

namespace {

Q_GLOBAL_STATIC(QThreadPool, queue)

}

QThreadPool& HistoryQueue::pool()
{
    // Initialised once, so the thread limit is in place before the first job and the connection is
    // made a single time.
    static QThreadPool* const made = [] {
        QThreadPool* p = queue();
        p->setMaxThreadCount(1);
        // An answer being saved is saved whole before the program ends.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QObject::destroyed, [] { queue()->waitForDone(); });
        return p;
    }();
    return *made;
}

QFuture<std::vector<AiHistoryEntry>> HistoryQueue::load(const QString& backupPath)
{
    return run([backupPath] { return AiHistory::load(backupPath); });
}

QFuture<void> HistoryQueue::add(const QString& backupPath, AiHistoryEntry entry, std::function<void()> beforeReplace)
{
    return run([backupPath, entry = std::move(entry), beforeReplace = std::move(beforeReplace)] {
        AiHistory::add(backupPath, entry, beforeReplace);
    });
}

QFuture<void> HistoryQueue::remove(const QString& backupPath, const QString& id)
{
    return run([backupPath, id] { AiHistory::remove(backupPath, id); });
}

QFuture<void> HistoryQueue::clear(const QString& backupPath)
{
    return run([backupPath] { AiHistory::clear(backupPath); });
}

}
