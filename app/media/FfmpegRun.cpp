/*
 * Runs a list of ffmpeg attempts one after another without blocking: when a process finishes, its
 * callback either settles the shared promise or starts the next attempt. The state sits in one
 * read-only Run that the callbacks keep alive through a shared pointer. The part file is finished
 * before the promise is resolved, so whoever waits on the answer finds the cache settled.
 */
#include "media/FfmpegRun.h"

#include "platform/AsyncProcess.h"
#include "platform/Log.h"

#include "media/Answers.h"
#include "media/CacheParts.h"
#include "media/FfmpegJobs.h"
#include "media/MediaCache.h"
#include "media/MediaFiles.h"

#include <QFile>

#include <memory>

namespace tw::media {

namespace {

struct Run {
    std::vector<QStringList> attempts;
    QString part;
    QString output;
    int deadlineMs = 0;
    Promise<FfmpegEnd> done;
};

void end(const std::shared_ptr<const Run>& run, FfmpegEnd how)
{
    finishPart(run->part, run->output, false);
    resolve(run->done, how);
}

// Runs attempt `index`, and the next ones while they fail; `started` tells whether the one before did.
void attempt(std::shared_ptr<const Run> run, size_t index, bool started)
{
    const std::optional<QString> program = MediaFiles::ffmpeg();
    if (!program || index >= run->attempts.size()) {
        end(run, program && started ? FfmpegEnd::Failed : FfmpegEnd::NotStarted);
        return;
    }
    whenDone(platform::startProcess(*program, run->attempts[index], run->deadlineMs, kFfmpegGraceMs),
             [run, index](QFuture<platform::ProcessOutcome> f) {
                 const platform::ProcessOutcome outcome = f.result();
                 if (outcome.timedOut) {
                     qCWarning(lcMedia) << "ffmpeg ended after" << run->deadlineMs << "ms:" << run->attempts[index];
                     end(run, FfmpegEnd::TimedOut);
                     return;
                 }
                 // Exit code 0 alone does not count as success: the part file must also pass
                 // isWhole before it is published.
                 if (outcome.started && outcome.exitCode == 0 && MediaCache::isWhole(run->part)) {
                     const bool published = finishPart(run->part, run->output, true);
                     resolve(run->done, published ? FfmpegEnd::Published : FfmpegEnd::Failed);
                     return;
                 }
                 // Removes what the failed attempt left, so that it cannot be taken for the next
                 // one's result.
                 QFile::remove(run->part);
                 attempt(run, index + 1, outcome.started);
             });
}

}

QFuture<FfmpegEnd> runFfmpeg(std::vector<QStringList> attempts, const QString& part, const QString& output,
                             int deadlineMs)
{
    auto done = newPromise<FfmpegEnd>();
    // Starting with true makes an empty list of attempts end as Failed, not NotStarted, when there
    // is an ffmpeg.
    attempt(std::make_shared<const Run>(Run{std::move(attempts), part, output, deadlineMs, done}), 0, true);
    return done->future();
}

}
