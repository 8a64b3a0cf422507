/*
 * Keeps what the media copies share during a run: the ffmpeg program, searched for on first need
 * and then remembered even when none was found, and the work done at start and quit. Replacing the
 * program through reset also forgets the kept answers.
 */
#include "media/MediaFiles.h"

#include "platform/AsyncProcess.h"
#include "platform/BackgroundPool.h"
#include "platform/StaleFiles.h"

#include "media/CacheParts.h"
#include "media/DisplayCopies.h"
#include "media/FfmpegJobs.h"
#include "media/MediaCache.h"
#include "media/MediaLanes.h"
#include "media/PlayableCopies.h"
#include "media/ThumbnailCopies.h"

#include <QCoreApplication>

// Each kind of copy is made in a file of its own: DisplayCopies, ThumbnailCopies, PlayableCopies,
// ExtensionCopies and MediaOpening; the JPEGs in JpegConversion.

namespace tw::media {

namespace {

struct FfmpegInUse {
    bool known = false;
    std::optional<QString> program;
};

FfmpegInUse& ffmpegInUse()
{
    static FfmpegInUse f;
    return f;
}

}

void MediaFiles::startRun()
{
    platform::backgroundPool().start([] { MediaCache::removeLeftovers(programStart()); });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { endRun(); });
}

void MediaFiles::endRun()
{
    // The removal comes last: a child or a pool thread still at work could otherwise write its
    // part file after it.
    platform::endChildren(kQuitGraceMs);
    waitForLanes();
    removeOpenParts();
}

std::optional<QString> MediaFiles::ffmpeg()
{
    FfmpegInUse& f = ffmpegInUse();
    if (!f.known) {
        f.program = findFfmpeg(QCoreApplication::applicationDirPath());
        f.known = true;
    }
    return f.program;
}

QString MediaFiles::sourceKey(const QString& path)
{
    return path.isEmpty() ? path : path + u'\n' + MediaCache::stampOf(path);
}

void MediaFiles::reset(std::optional<MaybePath> ffmpeg)
{
    FfmpegInUse& f = ffmpegInUse();
    // Unset leaves known false, so the next ffmpeg() call searches again; set but empty makes it
    // true with no program, and no search follows.
    f.known = ffmpeg.has_value();
    f.program = ffmpeg.value_or(std::nullopt);
    forgetDisplayCopies();
    forgetThumbnails();
    forgetPlayableCopies();
}

}
