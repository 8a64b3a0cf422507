#include "media/ThumbnailCopies.h"

#include "platform/Log.h"

#include "errors/Failure.h"
#include "errors/FileSystemError.h"
#include "media/Answers.h"
#include "media/HeifImage.h"
#include "media/JpegConversion.h"
#include "media/KeptAnswers.h"
#include "media/MediaCache.h"
#include "media/MediaFiles.h"
#include "media/MediaLanes.h"
#include "media/MediaTypes.h"
#include "media/ThumbnailSlots.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <memory>

namespace tw::media {

namespace {

struct ThumbnailState {
    KeptAnswers<MaybePath> answers;
    ThumbnailSlots thumbSlots{MediaFiles::kThumbnailSlots};
    quint64 generation = 0;
};

ThumbnailState& state()
{
    static ThumbnailState s;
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
    const QString key = MediaFiles::sourceKey(path);
    if (const auto kept = state().answers.find(key)) {
        pictureOf(*kept, box, picture);
        return *kept;
    }
    auto answer = state().answers.keepNew(key);
    QFuture<MaybePath> future = answer->future();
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

}

void forgetThumbnails()
{
    ThumbnailState& s = state();
    s.answers.clear();
    s.thumbSlots = ThumbnailSlots(MediaFiles::kThumbnailSlots);
    ++s.generation;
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

}
