/*
 * Finds or makes a file the player can take for a source, and keeps the answer under the source's
 * key. A request goes from the kept answers to a readable source, then to a plain copy or to an
 * ffmpeg conversion. A conversion that gives no file falls back to the plain copy, while an
 * exception rejects the answer.
 */
#include "media/PlayableCopies.h"

#include "errors/FileSystemError.h"
#include "media/Answers.h"
#include "media/CacheParts.h"
#include "media/ExtensionCopies.h"
#include "media/FfmpegJobs.h"
#include "media/FfmpegRun.h"
#include "media/InputFormat.h"
#include "media/KeptAnswers.h"
#include "media/MediaCache.h"
#include "media/MediaFiles.h"
#include "media/MediaTypes.h"

#include <QFileInfo>

namespace tw::media {

namespace {

KeptAnswers<QString>& answers()
{
    static KeptAnswers<QString> a;
    return a;
}

// An AAC copy of a readable recording; none without ffmpeg or when the conversion fails.
QFuture<MaybePath> aacCopy(const QString& readable, const QString& ext)
{
    if (!MediaFiles::ffmpeg())
        return QtFuture::makeReadyFuture(MaybePath());
    QString output;
    try {
        // An exception from entryFor is turned into a failed future, so that playable handles it
        // in the same place as a failed conversion.
        output = MediaCache::entryFor(readable, QStringLiteral(".m4a"));
    } catch (...) {
        return QtFuture::makeExceptionalFuture<MaybePath>(std::current_exception());
    }
    if (MediaCache::holds(output))
        return QtFuture::makeReadyFuture(MaybePath(output));
    const std::optional<QString> format = ffmpegInputFormat(readable, ext);
    if (!format)
        return QtFuture::makeReadyFuture(MaybePath());
    const QString part = newPart(output);
    auto answer = newPromise<MaybePath>();
    whenDone(runFfmpeg({aacArguments(readable, *format, part)}, part, output,
                       conversionDeadlineMs(QFileInfo(readable).size())),
             [answer, part, output](QFuture<FfmpegEnd> f) {
                 // Only a failure to start is an error for the caller. Failed and TimedOut give an
                 // empty path, which makes playable copy the recording with its own extension.
                 switch (f.result()) {
                 case FfmpegEnd::NotStarted:
                     reject(answer, std::make_exception_ptr(FileSystemError(QStringLiteral("ffmpeg introuvable"), part)));
                     return;
                 case FfmpegEnd::Published:
                     resolve(answer, MaybePath(output));
                     return;
                 case FfmpegEnd::Failed:
                 case FfmpegEnd::TimedOut:
                     resolve(answer, MaybePath());
                     return;
                 }
             });
    return answer->future();
}

}

void forgetPlayableCopies()
{
    answers().clear();
}

QFuture<QString> MediaFiles::playable(const QString& path, const QString& ext)
{
    // The key comes from the path alone, so a later call with another ext gets the answer kept for
    // the first one.
    const QString key = sourceKey(path);
    if (const auto kept = answers().find(key))
        return *kept;
    // Kept before the work starts, so that a second request made meanwhile shares this answer
    // instead of converting again.
    auto answer = answers().keepNew(key);
    auto copy = [answer, ext](const QString& readable) { forward(copyWithExt(readable, ext), answer); };
    whenReadable(path, answer, [answer, ext, copy](const QString& readable) {
        if (isPlayableAudio(ext)) {
            copy(readable);
            return;
        }
        whenDone(aacCopy(readable, ext), [answer, readable, copy](QFuture<MaybePath> a) {
            try {
                // result() rethrows what the future holds, hence the try around it.
                if (const MaybePath converted = a.result()) {
                    resolve(answer, *converted);
                    return;
                }
            } catch (...) {
                reject(answer, std::current_exception());
                return;
            }
            copy(readable);
        });
    });
    return answer->future();
}

}
