#include "media/MediaLanes.h"

#include "media/MediaFiles.h"

#include <QThread>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tw::media {

namespace {

QThreadPool* newPool(int threads)
{
    auto* p = new QThreadPool;
    p->setMaxThreadCount(threads);
    return p;
}

// Work the window does not wait for gives way to the UI thread while the machine has a free core,
// so that a frame is not held up by the decodes it asked for: the thumbnail threads a little, the
// copies written after their pictures were handed over more. On a machine without one, such
// threads would give way to every other program's too, and the pictures come late: they run as
// the window's thread does. (Without the right to raise a thread's priority, one that gave way
// once keeps doing so.)
constexpr int kThumbnailNice = 5;
constexpr int kCopyWriterNice = 10;

}

QThreadPool& workers()
{
    static QThreadPool* pool = newPool(2);
    return *pool;
}

QThreadPool& thumbnailWorkers()
{
    static QThreadPool* pool = newPool(std::clamp(QThread::idealThreadCount(), 1, MediaFiles::kThumbnailThreads));
    return *pool;
}

QThreadPool& copyWriters()
{
    static QThreadPool* pool = newPool(1);
    return *pool;
}

QThreadPool& wholeDecodes()
{
    static QThreadPool* pool = newPool(1);
    return *pool;
}

void waitForLanes()
{
    for (QThreadPool* pool : {&thumbnailWorkers(), &workers(), &wholeDecodes(), &copyWriters()}) {
        pool->clear();
        pool->waitForDone();
    }
}

int niceOf(const QThreadPool& pool)
{
    if (&pool == &copyWriters())
        return kCopyWriterNice;
    if (&pool == &thumbnailWorkers() || &pool == &wholeDecodes())
        return kThumbnailNice;
    return 0;
}

void giveWay(int nice)
{
#ifdef Q_OS_LINUX
    thread_local int current = 0;
    if (current != nice && setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), nice) == 0)
        current = nice;
#else
    Q_UNUSED(nice);
#endif
}

}
