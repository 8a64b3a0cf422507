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
#include "media/FfmpegRun.h"
#include "media/FileCopy.h"
#include "media/JpegConversion.h"
#include "media/HeifImage.h"
#include "media/InputFormat.h"
#include "media/MediaCache.h"
#include "media/MediaLanes.h"
#include "media/MediaTypes.h"
#include "media/ScaledImage.h"
#include "media/ThumbnailSlots.h"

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
    QHash<QString, QFuture<MaybePath>> displayable, large, thumbs;
    QHash<QString, QFuture<QString>> playable;
    ThumbnailSlots thumbSlots{MediaFiles::kThumbnailSlots};
    quint64 generation = 0;
};

State& state()
{
    static State s;
    return s;
}

// Runs `step` holding a thumbnail slot.
void inThumbnailSlot(Step step)
{
    const quint64 generation = state().generation;
    state().thumbSlots.acquire([step = std::move(step), generation] {
        step([generation] {
            if (state().generation == generation)
                state().thumbSlots.release();
        });
    });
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

QFuture<MaybePath> displayCopy(QHash<QString, QFuture<MaybePath>>& map, const QString& path, const QString& ext,
                               const QString& suffix, int size)
{
    const QString key = MediaFiles::sourceKey(path);
    if (auto it = map.constFind(key); it != map.constEnd())
        return *it;
    auto answer = newPromise<MaybePath>();
    map.insert(key, answer->future());
    whenReadable(path, answer, [answer, ext, suffix, size](const QString& readable) {
        if (isDrawableImage(ext)) {
            resolve(answer, MaybePath(readable));
            return;
        }
        forward(jpegCopy(readable, suffix, size, ext), answer);
    });
    return answer->future();
}

using PicturePromise = Promise<QImage>;

// Completes `picture` (when given) with the file of `file` decoded fitted to `box` on the thumbnail
// threads; a failure or no file gives a null picture.
void pictureOf(QFuture<MaybePath> file, Box box, PicturePromise picture)
{
    if (!picture)
        return;
    whenDone(file, [box, picture](QFuture<MaybePath> f) {
        MaybePath path;
        try {
            path = f.result();
        } catch (...) {
            // Shown as the empty picture.
            Failure::caught(lcMedia(), "making a picture's file");
        }
        if (!path) {
            resolve(picture, QImage());
            return;
        }
        thumbnailWorkers().start(
            inLane(thumbnailWorkers(), [path, box, picture] { resolve(picture, readFitted(*path, box.size, box.fit)); }),
            kShowPriority);
    });
}

using Finish = std::function<void(MaybePath)>;

// Decrypts the thumbnail's source and converts it to `output`; `finish` gets the file and
// `release` frees the slot held, if any.
void convertThumbnail(const QString& path, const QString& ext, const QString& output, Box box, OnPicture onPicture,
                      Gate gate, Release release, Finish finish)
{
    whenDone(BackupCrypto::materialize(path), [ext, output, box, onPicture, gate, release, finish](QFuture<QString> f) {
        QString readable;
        try {
            readable = f.result();
            if (!QDir().mkpath(QFileInfo(output).absolutePath()))
                throw FileSystemError(QStringLiteral("dossier de cache impossible à créer"), output);
        } catch (...) {
            Failure::caught(lcMedia(), "decrypting a thumbnail's source");
            release();
            finish(std::nullopt);
            return;
        }
        JpegJob job;
        job.source = readable;
        job.output = output;
        job.size = MediaFiles::kThumbnailSize;
        job.video = isVideo(ext);
        job.ext = ext;
        job.pool = &thumbnailWorkers();
        job.box = box;
        job.onPicture = onPicture;
        job.ffmpegGate = gate;
        whenDone(convertToJpeg(std::move(job)),
                 [output, finish, release](QFuture<bool> c) {
                     release();
                     finish(c.result() ? MaybePath(output) : MaybePath());
                 });
    });
}

// Makes the thumbnail. A picture this process reads goes to the thumbnail threads at once (they
// bound it); what needs ffmpeg holds a thumbnail slot while ffmpeg runs. `picture` gets its picture
// as soon as there is one.
void makeThumbnail(const QString& path, const QString& ext, const QString& output, Promise<MaybePath> answer, Box box,
                   PicturePromise picture)
{
    // A conversion that holds a slot gives its picture when the slot is free again, so that the
    // next one asked takes the slot in the order asked.
    const bool slotFirst = MediaFiles::thumbnailTakesSlot(ext);
    auto send = [picture, sent = std::make_shared<std::atomic_bool>(false)](QImage image) {
        if (picture && !sent->exchange(true))
            resolve(picture, std::move(image));
    };
    auto kept = std::make_shared<QImage>();
    OnPicture onPicture;
    if (picture && slotFirst)
        onPicture = [kept](QImage image) { *kept = std::move(image); };
    else if (picture)
        onPicture = send;
    Finish finish = [answer, send, kept](MaybePath result) {
        send(*kept);
        resolve(answer, std::move(result));
    };
    auto convert = [path, ext, output, box, onPicture, finish](Gate gate, Release release) {
        convertThumbnail(path, ext, output, box, onPicture, std::move(gate), std::move(release), finish);
    };
    if (slotFirst)
        inThumbnailSlot([convert](Release release) { convert(atOnce, release); });
    else
        convert(inThumbnailSlot, [] {});
}

// The answer of `thumbnail`; with a `picture`, also completes it: from the conversion this request
// starts, else by decoding the answer's file.
QFuture<MaybePath> thumbnailOf(const QString& path, const QString& ext, Box box, PicturePromise picture)
{
    State& s = state();
    const QString key = MediaFiles::sourceKey(path);
    if (auto it = s.thumbs.constFind(key); it != s.thumbs.constEnd()) {
        pictureOf(*it, box, picture);
        return *it;
    }
    auto answer = newPromise<MaybePath>();
    QFuture<MaybePath> future = answer->future();
    s.thumbs.insert(key, future);
    auto known = [&](MaybePath file) {
        resolve(answer, std::move(file));
        pictureOf(future, box, picture);
        return future;
    };
    if (path.isEmpty())
        return known(std::nullopt);
    QString output;
    try {
        output = MediaCache::entryFor(path, QStringLiteral(".jpg"), QStringLiteral("thumbs"));
    } catch (...) {
        Failure::caught(lcMedia(), "preparing a thumbnail");
        return known(std::nullopt);
    }
    if (MediaCache::holds(output))
        return known(output);
    if (!canConvert(ext)) {
        if (!isDrawableImage(ext))
            return known(std::nullopt);
        whenReadable(path, answer, [answer](const QString& readable) { resolve(answer, MaybePath(readable)); });
        pictureOf(future, box, picture);
        return future;
    }
    makeThumbnail(path, ext, output, answer, box, picture);
    return future;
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

QFuture<MaybePath> MediaFiles::displayable(const QString& path, const QString& ext)
{
    return displayCopy(state().displayable, path, ext, QStringLiteral(".jpg"), kDisplaySize);
}

QFuture<MaybePath> MediaFiles::large(const QString& path, const QString& ext)
{
    return displayCopy(state().large, path, ext, QStringLiteral(".large.jpg"), kLargeSize);
}

QFuture<MaybePath> MediaFiles::thumbnail(const QString& path, const QString& ext)
{
    return thumbnailOf(path, ext, {}, nullptr);
}

QFuture<QImage> MediaFiles::thumbnailPicture(const QString& path, const QString& ext, QSize box, BoxFit fit)
{
    auto picture = newPromise<QImage>();
    thumbnailOf(path, ext, {box, fit}, picture);
    return picture->future();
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

bool MediaFiles::thumbnailTakesSlot(const QString& ext)
{
    return isVideo(ext) || !(isDrawableImage(ext) || (isHeif(ext) && heifDecoderAvailable()));
}

bool MediaFiles::thumbnailMayDecodeWhole(const QString& ext)
{
    return isHeif(ext) && heifDecoderAvailable();
}

int MediaFiles::convertingThumbnails()
{
    return state().thumbSlots.holding();
}

int MediaFiles::waitingThumbnails()
{
    return state().thumbSlots.waiting();
}

void MediaFiles::reset(std::optional<MaybePath> ffmpeg)
{
    State& s = state();
    s.ffmpegKnown = ffmpeg.has_value();
    s.ffmpeg = ffmpeg.value_or(std::nullopt);
    s.displayable.clear();
    s.large.clear();
    s.thumbs.clear();
    s.playable.clear();
    s.thumbSlots = ThumbnailSlots(kThumbnailSlots);
    ++s.generation;
}

}
