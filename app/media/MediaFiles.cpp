#include "media/MediaFiles.h"

#include "platform/StaleFiles.h"

#include "media/FfmpegJobs.h"
#include "media/HeifImage.h"
#include "media/MediaCache.h"
#include "media/MediaTypes.h"
#include "media/ScaledImage.h"
#include "media/ThumbnailSlots.h"
#include "platform/AsyncProcess.h"
#include "platform/DesktopLauncher.h"
#include "platform/UiContext.h"
#include "crypto/BackupCrypto.h"
#include "errors/FileSystemError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <memory>

namespace tw::media {

namespace {

template <class T>
using Promise = std::shared_ptr<QPromise<T>>;

template <class T>
Promise<T> newPromise()
{
    auto p = std::make_shared<QPromise<T>>();
    p->start();
    return p;
}

template <class T>
void resolve(const Promise<T>& p, T value)
{
    p->addResult(std::move(value));
    p->finish();
}

template <class T>
void reject(const Promise<T>& p, std::exception_ptr error)
{
    p->setException(error);
    p->finish();
}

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

QThreadPool& workers()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

// Thumbnails decoded and scaled in the process: one thread per slot.
QThreadPool& thumbnailWorkers()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, MediaFiles::kThumbnailSlots));
        return p;
    }();
    return *pool;
}

// Part files being written, removed when the program ends before they are done.
struct Parts {
    QMutex mutex;
    QSet<QString> open;
};

Parts& parts()
{
    static Parts p;
    return p;
}

QString newPart(const QString& target)
{
    const QString part = MediaCache::partPathFor(target);
    QMutexLocker lock(&parts().mutex);
    parts().open.insert(part);
    return part;
}

// Publishes a finished part file (or drops it when `ok` is false).
bool finishPart(const QString& part, const QString& target, bool ok)
{
    {
        QMutexLocker lock(&parts().mutex);
        parts().open.remove(part);
    }
    if (ok)
        return MediaCache::publish(part, target);
    QFile::remove(part);
    return false;
}

// Runs `next` with the finished future on the UI thread: at once when it is finished already (a
// plain backup's file needs no decryption), which spares a turn of the event loop per step.
template <class T, class F>
void whenDone(QFuture<T> future, F next)
{
    if (future.isFinished() && QThread::currentThread() == uiContext()->thread()) {
        next(future);
        return;
    }
    future.then(uiContext(), [next = std::move(next)](QFuture<T> done) mutable { next(done); });
}

// Completes `answer` like `future`, its failure included.
template <class T>
void forward(QFuture<T> future, Promise<T> answer)
{
    whenDone(future, [answer](QFuture<T> f) {
        try {
            resolve(answer, f.result());
        } catch (...) {
            reject(answer, std::current_exception());
        }
    });
}

// Runs `next` with the readable path of `path`; a failure to decrypt fails `answer`.
template <class T, class F>
void whenReadable(const QString& path, Promise<T> answer, F next)
{
    whenDone(BackupCrypto::materialize(path), [answer, next = std::move(next)](QFuture<QString> f) mutable {
        QString readable;
        try {
            readable = f.result();
        } catch (...) {
            reject(answer, std::current_exception());
            return;
        }
        next(readable);
    });
}

bool canConvert(const QString& ext)
{
    return MediaFiles::ffmpeg() || (heifDecoderAvailable() && isHeif(ext));
}

// Runs the ffmpeg attempts one after the other until one exits 0 and leaves its file.
void runAttempts(std::shared_ptr<std::vector<QStringList>> attempts, size_t index, QString part, QString output,
                 Promise<bool> done)
{
    const std::optional<QString> program = MediaFiles::ffmpeg();
    if (!program || index >= attempts->size()) {
        finishPart(part, output, false);
        resolve(done, false);
        return;
    }
    whenDone(platform::startProcess(*program, (*attempts)[index]),
             [attempts, index, part, output, done](QFuture<platform::ProcessOutcome> f) {
                 const platform::ProcessOutcome outcome = f.result();
                 if (outcome.started && outcome.exitCode == 0 && QFileInfo(part).isFile()) {
                     resolve(done, finishPart(part, output, true));
                     return;
                 }
                 QFile::remove(part);
                 runAttempts(attempts, index + 1, part, output, done);
             });
}

// Writes a picture that this process decodes (libheif for HEIF, Qt for the rest) as a JPEG of at
// most `size` pixels; false when neither reads it.
bool pictureToJpeg(const QString& source, const QString& part, int size, bool heif)
{
    if (heif && heifToJpeg(source, part, size))
        return true;
    QFile::remove(part);
    return imageToJpeg(source, part, size);
}

// One frame of `source` as a JPEG at `output`, at most `size` pixels on its longer side. Pictures
// this process reads are scaled on `pool`; ffmpeg takes videos and the pictures nothing else reads.
QFuture<bool> convertToJpeg(const QString& source, const QString& output, int size, bool video, const QString& ext,
                            QThreadPool& pool)
{
    auto done = newPromise<bool>();
    QFuture<bool> future = done->future();
    const QString part = newPart(output);
    const bool heif = !video && (isHeif(ext) || looksLikeHeif(source));
    auto viaFfmpeg = [source, output, size, video, heif, part, done] {
        const FrameSource kind = video ? FrameSource::Video : heif ? FrameSource::TiledPicture : FrameSource::Picture;
        auto attempts = std::make_shared<std::vector<QStringList>>(jpegAttempts(source, part, size, kind));
        runAttempts(attempts, 0, part, output, done);
    };
    if (video) {
        viaFfmpeg();
        return future;
    }
    whenDone(QtConcurrent::run(&pool, pictureToJpeg, source, part, size, heif && heifDecoderAvailable()),
             [part, output, done, viaFfmpeg](QFuture<bool> f) {
                 if (f.result()) {
                     resolve(done, finishPart(part, output, true));
                     return;
                 }
                 QFile::remove(part);
                 viaFfmpeg();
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
        return QtFuture::makeReadyFuture(MaybePath());
    }
    if (QFileInfo::exists(output))
        return QtFuture::makeReadyFuture(MaybePath(output));
    if (!canConvert(ext))
        return QtFuture::makeReadyFuture(MaybePath());
    return convertToJpeg(source, output, size, false, ext, workers()).then(uiContext(), [output](bool ok) {
        return ok ? MaybePath(output) : MaybePath();
    });
}

QFuture<MaybePath> displayCopy(QHash<QString, QFuture<MaybePath>>& map, const QString& path, const QString& ext,
                               const QString& suffix, int size)
{
    if (auto it = map.constFind(path); it != map.constEnd())
        return *it;
    auto answer = newPromise<MaybePath>();
    map.insert(path, answer->future());
    whenReadable(path, answer, [answer, ext, suffix, size](const QString& readable) {
        if (isDrawableImage(ext)) {
            resolve(answer, MaybePath(readable));
            return;
        }
        forward(jpegCopy(readable, suffix, size, ext), answer);
    });
    return answer->future();
}

void makeThumbnail(const QString& path, const QString& ext, const QString& output, Promise<MaybePath> answer)
{
    const quint64 generation = state().generation;
    auto finish = [answer, generation](MaybePath result) {
        if (state().generation == generation)
            state().thumbSlots.release();
        resolve(answer, std::move(result));
    };
    whenDone(BackupCrypto::materialize(path), [path, ext, output, finish](QFuture<QString> f) {
        QString readable;
        try {
            readable = f.result();
            if (!QDir().mkpath(QFileInfo(output).absolutePath()))
                throw FileSystemError(QStringLiteral("dossier de cache impossible à créer"), output);
        } catch (...) {
            finish(std::nullopt);
            return;
        }
        whenDone(convertToJpeg(readable, output, MediaFiles::kThumbnailSize, isVideo(ext), ext, thumbnailWorkers()),
                 [output, finish](QFuture<bool> c) { finish(c.result() ? MaybePath(output) : MaybePath()); });
    });
}

// Copies `source` to `target` through a part file, on a worker; throws on failure.
void copyInto(const QString& source, const QString& target)
{
    const QString part = newPart(target);
    if (!QFile::copy(source, part)) {
        finishPart(part, target, false);
        throw FileSystemError(QStringLiteral("copie impossible"), source);
    }
    QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner);
    if (!finishPart(part, target, true))
        throw FileSystemError(QStringLiteral("copie impossible"), target);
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
    if (QFileInfo::exists(target))
        return QtFuture::makeReadyFuture(target);
    return QtConcurrent::run(&workers(), [readable, target] {
        copyInto(readable, target);
        return target;
    });
}

// An AAC copy of a readable recording; none without ffmpeg or when the conversion fails.
QFuture<MaybePath> aacCopy(const QString& readable)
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
    if (QFileInfo::exists(output))
        return QtFuture::makeReadyFuture(MaybePath(output));
    const QString part = newPart(output);
    auto answer = newPromise<MaybePath>();
    whenDone(platform::startProcess(*program, aacArguments(readable, part)),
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
    QThreadPool::globalInstance()->start([] { MediaCache::removeLeftovers(programStart()); });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { endRun(); });
}

void MediaFiles::endRun()
{
    platform::endChildren(kQuitGraceMs);
    for (QThreadPool* pool : {&thumbnailWorkers(), &workers()}) {
        pool->clear();
        pool->waitForDone();
    }
    QMutexLocker lock(&parts().mutex);
    for (const QString& part : std::as_const(parts().open))
        QFile::remove(part);
    parts().open.clear();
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
    State& s = state();
    if (auto it = s.thumbs.constFind(path); it != s.thumbs.constEnd())
        return *it;
    auto answer = newPromise<MaybePath>();
    s.thumbs.insert(path, answer->future());
    if (path.isEmpty()) {
        resolve(answer, MaybePath());
        return answer->future();
    }
    QString output;
    try {
        output = QDir(MediaCache::folderFor(path))
                     .filePath(QStringLiteral("thumbs/") + MediaCache::copyName(path, QStringLiteral(".jpg")));
    } catch (...) {
        resolve(answer, MaybePath());
        return answer->future();
    }
    if (QFileInfo::exists(output)) {
        resolve(answer, MaybePath(output));
        return answer->future();
    }
    if (!canConvert(ext)) {
        if (!isDrawableImage(ext)) {
            resolve(answer, MaybePath());
            return answer->future();
        }
        whenReadable(path, answer, [answer](const QString& readable) { resolve(answer, MaybePath(readable)); });
        return answer->future();
    }
    s.thumbSlots.acquire([path, ext, output, answer] { makeThumbnail(path, ext, output, answer); });
    return answer->future();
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
    if (auto it = s.playable.constFind(path); it != s.playable.constEnd())
        return *it;
    auto answer = newPromise<QString>();
    s.playable.insert(path, answer->future());
    auto copy = [answer, ext](const QString& readable) { forward(copyWithExt(readable, ext), answer); };
    whenReadable(path, answer, [answer, ext, copy](const QString& readable) {
        if (isPlayableAudio(ext)) {
            copy(readable);
            return;
        }
        whenDone(aacCopy(readable), [answer, readable, copy](QFuture<MaybePath> a) {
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

bool MediaFiles::mustReveal(const QString& ext)
{
    return isLaunchBlocked(ext) || (!ext.isEmpty() && cacheExtension(ext).isEmpty());
}

QFuture<QString> MediaFiles::open(const QString& path, const QString& ext)
{
    const bool reveal = mustReveal(ext);
    return withExt(path, ext).then(uiContext(), [reveal](const QString& copy) {
        platform::DesktopLauncher& launcher = platform::DesktopLauncher::current();
        if (reveal)
            launcher.reveal(copy);
        else
            launcher.openUrl(QUrl::fromLocalFile(copy));
        return copy;
    });
}

int MediaFiles::convertingThumbnails()
{
    return state().thumbSlots.holding();
}

int MediaFiles::waitingThumbnails()
{
    return state().thumbSlots.waiting();
}

void MediaFiles::setFfmpegForTesting(std::optional<QString> program)
{
    resetForTesting();
    state().ffmpeg = std::move(program);
    state().ffmpegKnown = true;
}

void MediaFiles::resetForTesting()
{
    State& s = state();
    s.ffmpegKnown = false;
    s.ffmpeg.reset();
    s.displayable.clear();
    s.large.clear();
    s.thumbs.clear();
    s.playable.clear();
    s.thumbSlots = ThumbnailSlots(kThumbnailSlots);
    ++s.generation;
}

}
