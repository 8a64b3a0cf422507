#include "media/JpegConversion.h"

#include "platform/Log.h"

#include "media/Answers.h"
#include "media/CacheParts.h"
#include "media/FfmpegJobs.h"
#include "media/FfmpegRun.h"
#include "media/HeifImage.h"
#include "media/InputFormat.h"
#include "media/MediaFiles.h"
#include "media/MediaLanes.h"
#include "media/MediaTypes.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <memory>

namespace tw::media {

namespace {

// What a quick read of a picture gave.
enum class Quick { Read, NeedsWholeDecode, Unread };

// A HEIF picture decoded whole and shrunk; over the budget or on failure its own thumbnail image
// of any size; null when there is neither.
QImage readWhole(const QString& source, int size)
{
    QImage image = heifDecodedInSquare(source, size);
    return image.isNull() ? heifThumbnailInSquare(source, size, true) : image;
}

// One conversion, its steps in the order they may run: a quick read on the job's pool, a whole
// decode on its lane, ffmpeg; the first that gives a picture ends it. Its part file is made at once.
class JpegConversion : public std::enable_shared_from_this<JpegConversion> {
public:
    explicit JpegConversion(JpegJob job) : _job(std::move(job)), _part(newPart(_job.output)) {}

    QFuture<bool> start();

private:
    Quick readQuick();
    bool keep(QImage image);
    bool showFirst();
    void write(const QImage& picture);
    void afterQuick(Quick quick);
    void otherwise(bool read);
    void viaFfmpeg();
    void runFfmpegNow(const Release& release);
    void afterFfmpeg(bool made, const Release& release);

    const JpegJob _job;
    const QString _part;
    const Promise<bool> _done = newPromise<bool>();
};

QFuture<bool> JpegConversion::start()
{
    QFuture<bool> future = _done->future();
    if (_job.video) {
        viaFfmpeg();
        return future;
    }
    // A picture read needs nothing more of the UI thread; the others go on there.
    auto self = shared_from_this();
    QThreadPool& pool = *_job.pool;
    QtConcurrent::task(inLane(pool, [self] { return self->readQuick(); }))
        .onThreadPool(pool)
        .withPriority(kShowPriority)
        .spawn()
        .then([self](Quick quick) {
            if (quick != Quick::Read)
                whenDoneOnUi(QtFuture::makeReadyFuture(quick), [self](QFuture<Quick> f) { self->afterQuick(f.result()); });
        });
    return future;
}

// A picture Qt reads, or a HEIF file's own thumbnail image: on the job's pool, at once.
Quick JpegConversion::readQuick()
{
    if (heifDecoderAvailable() && looksLikeHeif(_job.source))
        return keep(heifThumbnailInSquare(_job.source, _job.size)) ? Quick::Read : Quick::NeedsWholeDecode;
    if (_job.onPicture && !_job.box.size.isEmpty())
        return showFirst() ? Quick::Read : Quick::Unread;
    return keep(fittedInSquare(_job.source, _job.size)) ? Quick::Read : Quick::Unread;
}

// Hands a picture read over and writes its copy; false when there is none. The copy of a picture
// handed over serves later runs and other sizes: it is written on a thread of its own, so that a
// screen of pictures comes as fast as the decodes alone.
bool JpegConversion::keep(QImage image)
{
    if (image.isNull())
        return false;
    if (!_job.onPicture) {
        write(image);
        return true;
    }
    _job.onPicture(fittedTo(image, _job.box.size, _job.box.fit));
    copyWriters().start(inLane(copyWriters(), [self = shared_from_this(), image = std::move(image)] { self->write(image); }));
    return true;
}

// A picture Qt reads wanted for a box: decoded for the box first and handed over, as without
// ffmpeg; its copy is decoded again at its own size by the copy writer, after the pictures to show.
bool JpegConversion::showFirst()
{
    QImage shown = readFitted(_job.source, _job.box.size, _job.box.fit);
    if (shown.isNull())
        return false;
    _job.onPicture(std::move(shown));
    copyWriters().start(inLane(copyWriters(), [self = shared_from_this()] {
        self->write(fittedInSquare(self->_job.source, self->_job.size));
    }));
    return true;
}

void JpegConversion::write(const QImage& picture)
{
    resolve(_done, finishPart(_part, _job.output, !picture.isNull() && writeJpegCopy(picture, _job.output, _part)));
}

// On the UI thread, after a quick read that gave no picture.
void JpegConversion::afterQuick(Quick quick)
{
    if (quick != Quick::NeedsWholeDecode) {
        otherwise(quick == Quick::Read);
        return;
    }
    auto self = shared_from_this();
    auto whole = [self] { return self->keep(readWhole(self->_job.source, self->_job.size)); };
    whenDone(QtConcurrent::task(inLane(wholeDecodes(), std::move(whole)))
                 .onThreadPool(wholeDecodes())
                 .withPriority(_job.wholePriority)
                 .spawn(),
             [self](QFuture<bool> f) { self->otherwise(f.result()); });
}

// What this process could not read goes to ffmpeg.
void JpegConversion::otherwise(bool read)
{
    if (read)
        return;
    QFile::remove(_part);
    viaFfmpeg();
}

void JpegConversion::viaFfmpeg()
{
    _job.ffmpegGate([self = shared_from_this()](Release release) { self->runFfmpegNow(release); });
}

void JpegConversion::runFfmpegNow(const Release& release)
{
    // Rare: only what nothing here reads comes to ffmpeg.
    const std::optional<QString> format = ffmpegInputFormat(_job.source, _job.ext);
    if (!format) {
        qCInfo(lcMedia) << "not handed to ffmpeg (no media file of its own):" << _job.source;
        finishPart(_part, _job.output, false);
        release();
        resolve(_done, false);
        return;
    }
    const bool tiled = !_job.video && (isHeif(_job.ext) || looksLikeHeif(_job.source));
    const FrameSource kind = _job.video ? FrameSource::Video : tiled ? FrameSource::TiledPicture : FrameSource::Picture;
    const int deadline = _job.size <= MediaFiles::kThumbnailSize ? kThumbnailDeadlineMs
                                                                 : conversionDeadlineMs(QFileInfo(_job.source).size());
    whenDoneOnUi(runFfmpeg(jpegAttempts(_job.source, *format, _part, _job.size, kind), _part, _job.output, deadline),
                 [self = shared_from_this(), release](FfmpegEnd end) {
                     self->afterFfmpeg(end == FfmpegEnd::Published, release);
                 });
}

// ffmpeg's file, decoded on the job's pool for `onPicture`.
void JpegConversion::afterFfmpeg(bool made, const Release& release)
{
    release();
    if (!made || !_job.onPicture) {
        resolve(_done, made);
        return;
    }
    _job.pool->start(inLane(*_job.pool,
                            [self = shared_from_this()] {
                                self->_job.onPicture(readFitted(self->_job.output, self->_job.box.size, self->_job.box.fit));
                                resolve(self->_done, true);
                            }),
                     kShowPriority);
}

}

void atOnce(Step step)
{
    step([] {});
}

QFuture<bool> convertToJpeg(JpegJob job)
{
    return std::make_shared<JpegConversion>(std::move(job))->start();
}

bool canConvert(const QString& ext)
{
    return MediaFiles::ffmpeg() || (heifDecoderAvailable() && isHeif(ext));
}

}
