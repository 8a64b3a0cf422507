/*
 * Gives a readable file a cache copy whose name carries a wanted extension: withExt waits until
 * the path is readable, then copyWithExt answers with the entry the cache holds or copies the file
 * on the worker pool.
 */
#include "media/ExtensionCopies.h"

#include "media/Answers.h"
#include "media/FileCopy.h"
#include "media/MediaCache.h"
#include "media/MediaFiles.h"
#include "media/MediaLanes.h"
#include "media/MediaTypes.h"

#include <QtConcurrent>

namespace tw::media {

QFuture<QString> copyWithExt(const QString& readable, const QString& ext)
{
    QString target;
    try {
        const QString cext = cacheExtension(ext);
        target = MediaCache::entryFor(readable, cext.isEmpty() ? QString() : u'.' + cext);
    } catch (...) {
        // The failure travels in the future, so the caller meets it in the same place as one
        // thrown by the copy on a worker.
        return QtFuture::makeExceptionalFuture<QString>(std::current_exception());
    }
    if (MediaCache::holds(target))
        return QtFuture::makeReadyFuture(target);
    return QtConcurrent::run(&workers(), [readable, target] {
        copyFileTo(readable, target, std::nullopt, TargetFolder::MediaCache);
        return target;
    });
}

QFuture<QString> MediaFiles::withExt(const QString& path, const QString& ext)
{
    auto answer = newPromise<QString>();
    whenReadable(path, answer, [answer, ext](const QString& readable) { forward(copyWithExt(readable, ext), answer); });
    return answer->future();
}

}
