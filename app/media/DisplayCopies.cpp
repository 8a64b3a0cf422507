/*
 * Answers requests for a picture the window can show, at two sizes, and keeps each answer as a
 * future under the source's key. A request takes the kept future if there is one; otherwise it
 * keeps a new promise, waits for the source to be readable, then answers with the file itself or
 * with a JPEG held by or converted into the media cache. The two sizes keep separate answers but
 * share one path through the code.
 */
#include "media/DisplayCopies.h"

#include "platform/Log.h"

#include "errors/Failure.h"
#include "media/Answers.h"
#include "media/JpegConversion.h"
#include "media/KeptAnswers.h"
#include "media/MediaCache.h"
#include "media/MediaFiles.h"
#include "media/MediaLanes.h"
#include "media/MediaTypes.h"

namespace tw::media {

namespace {

struct DisplayAnswers {
    KeptAnswers<MaybePath> display, large;
};

DisplayAnswers& answers()
{
    static DisplayAnswers a;
    return a;
}

// A display or large copy of a readable file: {cache}/{base}{suffix}.
QFuture<MaybePath> jpegCopy(const QString& source, const QString& suffix, int size, const QString& ext)
{
    QString output;
    try {
        output = MediaCache::entryFor(source, suffix);
    } catch (...) {
        Failure::caught(lcMedia(), "preparing a display copy");
        return QtFuture::makeReadyFuture(MaybePath());
    }
    // Asked before canConvert, so a copy the cache already holds is served even when the extension
    // cannot be converted now.
    if (MediaCache::holds(output))
        return QtFuture::makeReadyFuture(MaybePath(output));
    if (!canConvert(ext))
        return QtFuture::makeReadyFuture(MaybePath());
    // No context: the answer needs no thread of its own, and a context may be gone when it comes.
    JpegJob job;
    job.source = source;
    job.output = output;
    job.size = size;
    job.ext = ext;
    job.pool = &workers();
    job.wholePriority = kWholeDisplayPriority;
    return convertToJpeg(std::move(job)).then([output](bool ok) { return ok ? MaybePath(output) : MaybePath(); });
}

QFuture<MaybePath> displayCopy(KeptAnswers<MaybePath>& kept, const QString& path, const QString& ext,
                               const QString& suffix, int size)
{
    const QString key = MediaFiles::sourceKey(path);
    if (const auto known = kept.find(key))
        return *known;
    // The promise is kept before the work starts, so a later request for the same key finds this
    // future and starts no second conversion.
    auto answer = kept.keepNew(key);
    whenReadable(path, answer, [answer, ext, suffix, size](const QString& readable) {
        if (isDrawableImage(ext)) {
            resolve(answer, MaybePath(readable));
            return;
        }
        forward(jpegCopy(readable, suffix, size, ext), answer);
    });
    return answer->future();
}

}

void forgetDisplayCopies()
{
    answers().display.clear();
    answers().large.clear();
}

QFuture<MaybePath> MediaFiles::displayable(const QString& path, const QString& ext)
{
    return displayCopy(answers().display, path, ext, QStringLiteral(".jpg"), kDisplaySize);
}

QFuture<MaybePath> MediaFiles::large(const QString& path, const QString& ext)
{
    return displayCopy(answers().large, path, ext, QStringLiteral(".large.jpg"), kLargeSize);
}

}
