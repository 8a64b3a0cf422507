#include "media/MediaFiles.h"

#include "platform/AsyncProcess.h"
#include "platform/BackgroundPool.h"
#include "platform/DesktopLauncher.h"
#include "platform/Log.h"
#include "platform/StaleFiles.h"

#include "crypto/BackupCrypto.h"
#include "errors/Failure.h"
#include "errors/FileSystemError.h"
#include "media/Answers.h"
#include "media/CacheParts.h"
#include "media/FfmpegJobs.h"
#include "media/DisplayCopies.h"
#include "media/FfmpegRun.h"
#include "media/FileCopy.h"
#include "media/JpegConversion.h"
#include "media/HeifImage.h"
#include "media/InputFormat.h"
#include "media/MediaCache.h"
#include "media/MediaLanes.h"
#include "media/MediaTypes.h"
#include "media/ScaledImage.h"
#include "media/ThumbnailCopies.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent>

#include <atomic>
#include <memory>

namespace tw::media {

namespace {

struct State {
    bool ffmpegKnown = false;
    std::optional<QString> ffmpeg;
    QHash<QString, QFuture<QString>> playable;
};

State& state()
{
    static State s;
    return s;
}

QFuture<QString> copyWithExt(const QString& readable, const QString& ext)
{
    QString target;
    try {
        const QString cext = cacheExtension(ext);
        target = MediaCache::entryFor(readable, cext.isEmpty() ? QString() : u'.' + cext);
    } catch (...) {
        return QtFuture::makeExceptionalFuture<QString>(std::current_exception());
    }
    if (MediaCache::holds(target))
        return QtFuture::makeReadyFuture(target);
    return QtConcurrent::run(&workers(), [readable, target] {
        copyFileTo(readable, target, std::nullopt, TargetFolder::MediaCache);
        return target;
    });
}

// An AAC copy of a readable recording; none without ffmpeg or when the conversion fails.
QFuture<MaybePath> aacCopy(const QString& readable, const QString& ext)
{
    if (!MediaFiles::ffmpeg())
        return QtFuture::makeReadyFuture(MaybePath());
    QString output;
    try {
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

void MediaFiles::startRun()
{
    platform::backgroundPool().start([] { MediaCache::removeLeftovers(programStart()); });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { endRun(); });
}

void MediaFiles::endRun()
{
    platform::endChildren(kQuitGraceMs);
    waitForLanes();
    removeOpenParts();
}

std::optional<QString> MediaFiles::ffmpeg()
{
    State& s = state();
    if (!s.ffmpegKnown) {
        s.ffmpeg = findFfmpeg(QCoreApplication::applicationDirPath());
        s.ffmpegKnown = true;
    }
    return s.ffmpeg;
}

QFuture<QString> MediaFiles::withExt(const QString& path, const QString& ext)
{
    auto answer = newPromise<QString>();
    whenReadable(path, answer, [answer, ext](const QString& readable) { forward(copyWithExt(readable, ext), answer); });
    return answer->future();
}

QFuture<QString> MediaFiles::playable(const QString& path, const QString& ext)
{
    State& s = state();
    const QString key = sourceKey(path);
    if (auto it = s.playable.constFind(key); it != s.playable.constEnd())
        return *it;
    auto answer = newPromise<QString>();
    s.playable.insert(key, answer->future());
    auto copy = [answer, ext](const QString& readable) { forward(copyWithExt(readable, ext), answer); };
    whenReadable(path, answer, [answer, ext, copy](const QString& readable) {
        if (isPlayableAudio(ext)) {
            copy(readable);
            return;
        }
        whenDone(aacCopy(readable, ext), [answer, readable, copy](QFuture<MaybePath> a) {
            try {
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

QString MediaFiles::sourceKey(const QString& path)
{
    return path.isEmpty() ? path : path + u'\n' + MediaCache::stampOf(path);
}

bool MediaFiles::mustReveal(const QString& ext)
{
    return isLaunchBlocked(ext) || (!ext.isEmpty() && cacheExtension(ext).isEmpty());
}

QFuture<QString> MediaFiles::open(const QString& path, const QString& ext)
{
    const bool reveal = mustReveal(ext);
    return whenDoneOnUi(withExt(path, ext), [reveal](const QString& copy) {
        platform::DesktopLauncher& launcher = platform::DesktopLauncher::current();
        if (reveal)
            launcher.reveal(copy);
        else
            launcher.openUrl(QUrl::fromLocalFile(copy));
        return copy;
    });
}

void MediaFiles::reset(std::optional<MaybePath> ffmpeg)
{
    State& s = state();
    s.ffmpegKnown = ffmpeg.has_value();
    s.ffmpeg = ffmpeg.value_or(std::nullopt);
    s.playable.clear();
    forgetDisplayCopies();
    forgetThumbnails();
}

}
