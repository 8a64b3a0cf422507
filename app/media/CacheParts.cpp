/*
 * Keeps a mutex-guarded, process-wide set of the part files in progress: newPart lists a path,
 * finishPart strikes it off and then publishes or deletes the file, and removeOpenParts deletes
 * what is still listed.
 */
#include "media/CacheParts.h"

#include "platform/ReplacingFile.h"

#include "media/MediaCache.h"

#include <QFile>
#include <QMutex>
#include <QSet>

namespace tw::media {

namespace {

struct Parts {
    QMutex mutex;
    QSet<QString> open;
};

Parts& parts()
{
    static Parts p;
    return p;
}

}

QString newPart(const QString& target)
{
    const QString part = partPathBeside(target);
    QMutexLocker lock(&parts().mutex);
    parts().open.insert(part);
    return part;
}

bool finishPart(const QString& part, const QString& target, bool ok)
{
    {
        // The lock covers the set alone, so publishing and deleting hold up no other thread.
        QMutexLocker lock(&parts().mutex);
        parts().open.remove(part);
    }
    if (ok)
        return MediaCache::publish(part, target);
    QFile::remove(part);
    return false;
}

void removeOpenParts()
{
    QMutexLocker lock(&parts().mutex);
    for (const QString& part : std::as_const(parts().open))
        QFile::remove(part);
    parts().open.clear();
}

}
