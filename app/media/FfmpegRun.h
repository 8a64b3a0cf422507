#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <vector>

namespace tw::media {

// How the runs of ffmpeg for one cache entry ended.
enum class FfmpegEnd { Published, Failed, TimedOut, NotStarted };

// Runs the ffmpeg in use (MediaFiles::ffmpeg) with each argument list of `attempts` in turn, each
// writing `part`, until one exits 0 and leaves a whole file there, which is published onto
// `output`. Each run has `deadlineMs` (then kFfmpegGraceMs before it is killed); one ended at it
// ends them all. The part file is finished either way. NotStarted when there is no ffmpeg or its
// last run could not start.
QFuture<FfmpegEnd> runFfmpeg(std::vector<QStringList> attempts, const QString& part, const QString& output,
                             int deadlineMs);

}
