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
#include "media/FileCopy.h"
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

bool canConvert(const QString& ext)
{
    return MediaFiles::ffmpeg() || (heifDecoderAvailable() && isHeif(ext));
}

// Runs the ffmpeg attempts one after the other until one exits 0 and leaves its file; each has
// `deadlineMs`, and one ended at it ends the conversion.
void runAttempts(std::shared_ptr<std::vector<QStringList>> attempts, size_t index, QString part, QString output,
                 Promise<bool> done, int deadlineMs)
{
    const std::optional<QString> program = MediaFiles::ffmpeg();
    if (!program || index >= attempts->size()) {
        finishPart(part, output, false);
        resolve(done, false);
        return;
    }
    whenDone(platform::startProcess(*program, (*attempts)[index], deadlineMs, kFfmpegGraceMs),
             [attempts, index, part, output, done, deadlineMs](QFuture<platform::ProcessOutcome> f) {
                 const platform::ProcessOutcome outcome = f.result();
                 if (outcome.timedOut) {
                     qCWarning(lcMedia) << "ffmpeg ended after" << deadlineMs << "ms:" << attempts->at(index);
                     finishPart(part, output, false);
                     resolve(done, false);
                     return;
                 }
                 if (outcome.started && outcome.exitCode == 0 && MediaCache::isWhole(part)) {
                     resolve(done, finishPart(part, output, true));
                     return;
                 }
                 QFile::remove(part);
                 runAttempts(attempts, index + 1, part, output, done, deadlineMs);
             });
}

// The box a picture to show is wanted for, and how it fits it.
struct Box {
    QSize size;
    BoxFit fit = BoxFit::Inside;
};

// Runs a step that may start ffmpeg when it is let, giving it what to call when it is done.
using Release = std::function<void()>;
using Step = std::function<void(Release)>;
using Gate = std::function<void(Step)>;

void atOnce(Step step)
{
    step([] {});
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

// Takes the picture to show of a conversion, on any thread, once; null when there is none.
using OnPicture = std::function<void(QImage)>;

// Order of the whole decodes: what a viewer or a thread waits for before the grid's thumbnails.
constexpr int kWholeDisplayPriority = 2;
constexpr int kWholeThumbnailPriority = 0;

// What a quick read of a picture gave.
enum class Quick { Read, NeedsWholeDecode, Unread };

// A HEIF picture decoded whole and shrunk; over the budget or on failure its own thumbnail image
// of any size; null when there is neither.
QImage readWhole(const QString& source, int size)
{
    QImage image = heifDecodedInSquare(source, size);
    return image.isNull() ? heifThumbnailInSquare(source, size, true) : image;
}

// One frame of `source` as a JPEG at `output`, at most `size` pixels on its longer side. Pictures
// this process reads are scaled on `pool` (a HEIF picture without a thumbnail image large enough is
// decoded whole on its own lane): with an `onPicture`, it gets the picture fitted to `box` at once,
// and the file is written apart from the decodes. ffmpeg, when `ffmpegGate` lets it,
// takes videos and the pictures nothing else reads; its file is then decoded on `pool` for
// `onPicture`.
QFuture<bool> convertToJpeg(const QString& source, const QString& output, int size, bool video, const QString& ext,
                            QThreadPool& pool, Box box = {}, OnPicture onPicture = {}, Gate ffmpegGate = atOnce,
                            int wholePriority = kWholeThumbnailPriority)
{
    auto done = newPromise<bool>();
    QFuture<bool> future = done->future();
    const QString part = newPart(output);
    auto viaFfmpeg = [source, output, size, video, ext, part, done, box, pool = &pool, onPicture, ffmpegGate] {
        ffmpegGate([source, output, size, video, ext, part, done, box, pool, onPicture](Release release) {
            // Rare: only what nothing here reads comes to ffmpeg.
            const std::optional<QString> format = ffmpegInputFormat(source, ext);
            if (!format) {
                qCInfo(lcMedia) << "not handed to ffmpeg (no media file of its own):" << source;
                finishPart(part, output, false);
                release();
                resolve(done, false);
                return;
            }
            const bool tiled = !video && (isHeif(ext) || looksLikeHeif(source));
            const FrameSource kind = video ? FrameSource::Video : tiled ? FrameSource::TiledPicture : FrameSource::Picture;
            auto attempts = std::make_shared<std::vector<QStringList>>(jpegAttempts(source, *format, part, size, kind));
            const int deadline = size <= MediaFiles::kThumbnailSize ? kThumbnailDeadlineMs
                                                                    : conversionDeadlineMs(QFileInfo(source).size());
            auto made = newPromise<bool>();
            whenDone(made->future(), [output, done, box, pool, onPicture, release](QFuture<bool> f) {
                release();
                if (!f.result() || !onPicture) {
                    resolve(done, f.result());
                    return;
                }
                pool->start(inLane(*pool,
                                   [output, box, onPicture, done] {
                                       onPicture(readFitted(output, box.size, box.fit));
                                       resolve(done, true);
                                   }),
                            kShowPriority);
            });
            runAttempts(attempts, 0, part, output, made, deadline);
        });
    };
    if (video) {
        viaFfmpeg();
        return future;
    }
    // Hands a picture read over and writes its copy; false when there is none. The copy of a
    // picture handed over serves later runs and other sizes: it is written on a thread of its own,
    // so that a screen of pictures comes as fast as the decodes alone.
    auto write = [part, output, done](const QImage& picture) {
        resolve(done, finishPart(part, output, !picture.isNull() && writeJpegCopy(picture, output, part)));
    };
    auto keep = [write, box, onPicture](QImage image) {
        if (image.isNull())
            return false;
        if (!onPicture) {
            write(image);
            return true;
        }
        onPicture(fittedTo(image, box.size, box.fit));
        copyWriters().start(inLane(copyWriters(), [write, image = std::move(image)] { write(image); }));
        return true;
    };
    // A picture Qt reads wanted for a box: decoded for the box first and handed over, as without
    // ffmpeg; its copy is decoded again at its own size by the copy writer, after the pictures to show.
    auto shownFirst = [source, size, write, box, onPicture] {
        QImage shown = readFitted(source, box.size, box.fit);
        if (shown.isNull())
            return false;
        onPicture(std::move(shown));
        copyWriters().start(inLane(copyWriters(), [source, size, write] { write(fittedInSquare(source, size)); }));
        return true;
    };
    const bool forBox = onPicture && !box.size.isEmpty();
    auto otherwise = [part, viaFfmpeg](QFuture<bool> f) {
        if (f.result())
            return;
        QFile::remove(part);
        viaFfmpeg();
    };
    // A picture Qt reads, or a HEIF file's own thumbnail image: on `pool`, at once.
    auto quick = [source, size, keep, shownFirst, forBox] {
        if (heifDecoderAvailable() && looksLikeHeif(source))
            return keep(heifThumbnailInSquare(source, size)) ? Quick::Read : Quick::NeedsWholeDecode;
        if (forBox)
            return shownFirst() ? Quick::Read : Quick::Unread;
        return keep(fittedInSquare(source, size)) ? Quick::Read : Quick::Unread;
    };
    auto whole = [source, size, keep] { return keep(readWhole(source, size)); };
    auto next = [whole, otherwise, wholePriority](Quick q) {
        if (q != Quick::NeedsWholeDecode) {
            otherwise(QtFuture::makeReadyFuture(q == Quick::Read));
            return;
        }
        whenDone(QtConcurrent::task(inLane(wholeDecodes(), whole)).onThreadPool(wholeDecodes()).withPriority(wholePriority).spawn(),
                 otherwise);
    };
    // A picture read needs nothing more of the UI thread; the others go on there.
    QtConcurrent::task(inLane(pool, std::move(quick))).onThreadPool(pool).withPriority(kShowPriority).spawn().then([next](Quick q) {
        if (q != Quick::Read)
            whenDoneOnUi(QtFuture::makeReadyFuture(q), [next](QFuture<Quick> f) { next(f.result()); });
    });
    return future;
}

// A display or large copy of a readable file: {cache}/{base}{suffix}.
QFuture<MaybePath> jpegCopy(const QString& source, const QString& suffix, int size, const QString& ext)
{
    QString output;
    try {
        output = QDir(MediaCache::folderFor(source)).filePath(MediaCache::copyName(source, suffix));
    } catch (...) {
        Failure::caught(lcMedia(), "preparing a display copy");
        return QtFuture::makeReadyFuture(MaybePath());
    }
    if (MediaCache::holds(output))
        return QtFuture::makeReadyFuture(MaybePath(output));
    if (!canConvert(ext))
        return QtFuture::makeReadyFuture(MaybePath());
    // No context: the answer needs no thread of its own, and a context may be gone when it comes.
    return convertToJpeg(source, output, size, false, ext, workers(), {}, {}, atOnce, kWholeDisplayPriority)
        .then([output](bool ok) { return ok ? MaybePath(output) : MaybePath(); });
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
    auto finish = [answer, send, kept](MaybePath result) {
        send(*kept);
        resolve(answer, std::move(result));
    };
    auto convert = [path, ext, output, finish, box, onPicture](Gate gate, Release release) {
        whenDone(BackupCrypto::materialize(path), [path, ext, output, finish, box, onPicture, gate,
                                                   release](QFuture<QString> f) {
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
            whenDone(convertToJpeg(readable, output, MediaFiles::kThumbnailSize, isVideo(ext), ext, thumbnailWorkers(),
                                   box, onPicture, gate),
                     [output, finish, release](QFuture<bool> c) {
                         release();
                         finish(c.result() ? MaybePath(output) : MaybePath());
                     });
        });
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
        output = QDir(MediaCache::folderFor(path))
                     .filePath(QStringLiteral("thumbs/") + MediaCache::copyName(path, QStringLiteral(".jpg")));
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
        target = QDir(MediaCache::folderFor(readable))
                     .filePath(MediaCache::copyName(readable, cext.isEmpty() ? QString() : u'.' + cext));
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
    const std::optional<QString> program = MediaFiles::ffmpeg();
    if (!program)
        return QtFuture::makeReadyFuture(MaybePath());
    QString output;
    try {
        output = QDir(MediaCache::folderFor(readable)).filePath(MediaCache::copyName(readable, QStringLiteral(".m4a")));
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
    whenDone(platform::startProcess(*program, aacArguments(readable, *format, part),
                                    conversionDeadlineMs(QFileInfo(readable).size()), kFfmpegGraceMs),
             [answer, part, output](QFuture<platform::ProcessOutcome> f) {
                 const platform::ProcessOutcome outcome = f.result();
                 if (!outcome.started) {
                     finishPart(part, output, false);
                     reject(answer, std::make_exception_ptr(FileSystemError(QStringLiteral("ffmpeg introuvable"), part)));
                     return;
                 }
                 const bool made = outcome.exitCode == 0 && QFileInfo(part).isFile();
                 if (finishPart(part, output, made)) {
                     resolve(answer, MaybePath(output));
                     return;
                 }
                 resolve(answer, MaybePath());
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
