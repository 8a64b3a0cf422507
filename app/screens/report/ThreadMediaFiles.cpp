/*
 * Answers the thread's questions about pictures at once from what it holds and fetches the rest in
 * the background. A miss goes from tile() or thumbnail() through picture() to request(), which
 * gets the display copy, and on to decode(), which runs a job on the pool; fit() makes just a tile
 * from a picture already held. When a result arrives, thumbnailChanged makes the thread ask again,
 * and it then finds the picture in a cache. The sets of paths and keys keep repaints from starting
 * the same work twice.
 */
#include "screens/report/ThreadMediaFiles.h"

#include "errors/Failure.h"
#include "platform/Log.h"
#include "platform/UiContext.h"
#include "media/AudioController.h"
#include "media/MediaFiles.h"
#include "widgets/MediaFileOpen.h"

#include <QWidget>
#include <QPointer>
#include <QtConcurrent>

#include <cmath>

namespace tw::report {

namespace {

QString pictureKey(const QString& path, int pixels)
{
    return path + u'|' + QString::number(pixels);
}

}

ThreadMediaFiles::ThreadMediaFiles(std::shared_ptr<ThreadMediaMemory> memory, QObject* parent)
    : ThreadMedia(parent)
    , _memory(memory ? std::move(memory) : std::make_shared<ThreadMediaMemory>())
    // KiB: the decoded pictures and the tiles' own share what the pictures alone had.
    , _images(64 * 1024)
    , _tiles(32 * 1024)
{
    _pool.setMaxThreadCount(2);
}

ThreadMediaFiles::~ThreadMediaFiles()
{
    // Queued jobs are dropped and running ones waited for while the members still stand.
    _pool.clear();
    _pool.waitForDone();
}

// The reference points into _keys, so it holds only until another path is added.
const QString& ThreadMediaFiles::keyOf(const QString& path) const
{
    auto it = _keys.find(path);
    if (it == _keys.end())
        it = _keys.insert(path, media::MediaFiles::sourceKey(path));
    return *it;
}

std::optional<double> ThreadMediaFiles::ratio(const QString& path) const
{
    auto it = _memory->ratios.constFind(keyOf(path));
    if (it == _memory->ratios.constEnd())
        return std::nullopt;
    return *it;
}

ThreadMedia::Thumb ThreadMediaFiles::thumbnail(const QString& path, const QString& ext, qreal width)
{
    return picture(path, ext, width, std::nullopt);
}

ThreadMedia::Thumb ThreadMediaFiles::tile(const QString& path, const QString& ext, QSizeF box, qreal dpr)
{
    const QString key = tileKey(path, box, dpr);
    if (const QImage* fitted = _tiles.object(key))
        return {true, *fitted, true};
    // This ask has no height: the job takes it from the picture's proportions, which may be known
    // only after decoding. If that gives other device pixels than `box`, the keys differ, and the
    // fit below makes the right tile once the picture is held.
    Thumb thumb = picture(path, ext, box.width(), TileAsk{box.width(), dpr});
    // A picture held without its tile (another box, or the tile evicted) is fitted on its own.
    if (!thumb.image.isNull())
        fit(path, key, thumb.image, TileAsk{box.width(), dpr, box.height()});
    return thumb;
}

ThreadMedia::Thumb ThreadMediaFiles::picture(const QString& path, const QString& ext, qreal width,
                                             std::optional<TileAsk> tile)
{
    // Twice the width, rounded, is also part of the cache key: 150.3 gives 301, kept as path|301.
    const int pixels = int(std::lround(width * 2));
    if (const QImage* image = _images.object(pictureKey(path, pixels)))
        return {true, *image};
    // A path whose copy failed or could not be decoded counts as loaded without a picture, which
    // ends the asking; only `false` means that an answer is still to come.
    if (_failed.contains(path))
        return {true, {}};
    auto known = _memory->shown.constFind(keyOf(path));
    if (known == _memory->shown.constEnd()) {
        request(path, ext, pixels, tile);
        return {false, {}};
    }
    if (!*known || _undecodable.contains(path))
        return {true, {}};
    decode(path, **known, pixels, tile);
    return {false, {}};
}

void ThreadMediaFiles::request(const QString& path, const QString& ext, int pixels, std::optional<TileAsk> tile)
{
    // One request per path, whatever the width. Another width asked for meanwhile is decoded when
    // the thread asks again after thumbnailChanged.
    if (_asked.contains(path))
        return;
    _asked.insert(path);
    QPointer<ThreadMediaFiles> self(this);
    whenDoneOnUi(media::MediaFiles::displayable(path, ext), [self, memory = _memory, path, key = keyOf(path), pixels,
                                                             tile](QFuture<media::MaybePath> f) {
        std::optional<QString> copy;
        try {
            copy = f.result();
            // The lambda holds the shared memory itself, so the answer is kept for the run even if
            // this provider is gone.
            memory->shown.insert(key, copy);
        } catch (...) {
            // The copy failed (a decryption error): the image icon here, nothing remembered for the run.
            Failure::caught(lcMedia(), "making a display copy");
            if (self)
                self->_failed.insert(path);
        }
        if (!self)
            return;
        // The picture is decoded at once, so its tile changes once.
        if (copy)
            self->decode(path, *copy, pixels, tile);
        else
            emit self->thumbnailChanged(path);
    });
}

void ThreadMediaFiles::decode(const QString& path, const QString& file, int pixels, std::optional<TileAsk> tile)
{
    const QString key = pictureKey(path, pixels);
    if (_decoding.contains(key))
        return;
    _decoding.insert(key);
    PictureJob job{path, file, pixels, {}, 0, tile};
    thenOnUi(QtConcurrent::run(&_pool, _maker, std::move(job)), this,
             [path, key](ThreadMediaFiles& self, ThreadPictures d) {
                 self._decoding.remove(key);
                 if (d.picture.isNull()) {
                     self._undecodable.insert(path);
                 } else {
                     if (const QString& source = self.keyOf(path); !self._memory->ratios.contains(source))
                         self._memory->ratios.insert(source, d.ratio);
                     // Costs are in KiB and at least 1: 300 by 400 pixels of 4 bytes make 468. The
                     // cache owns the picture and may delete it at a later insertion.
                     const int cost = int(qMax<qsizetype>(1, d.picture.sizeInBytes() / 1024));
                     self._images.insert(key, new QImage(std::move(d.picture)), cost);
                     if (!d.tile.isNull()) {
                         const int tileCost = int(qMax<qsizetype>(1, d.tile.sizeInBytes() / 1024));
                         self._tiles.insert(d.tileKey, new QImage(std::move(d.tile)), tileCost);
                     }
                 }
                 emit self.thumbnailChanged(path);
             });
}

void ThreadMediaFiles::fit(const QString& path, const QString& key, const QImage& picture, const TileAsk& tile)
{
    const std::optional<double> known = ratio(path);
    if (!known || _fitting.contains(key))
        return;
    _fitting.insert(key);
    // The picture is given, so the job skips decoding; the height is given too, so the key the job
    // makes for the tile equals `key`.
    PictureJob job{path, {}, 0, picture, *known, tile};
    thenOnUi(QtConcurrent::run(&_pool, _maker, std::move(job)), this, [path, key](ThreadMediaFiles& self, ThreadPictures d) {
        self._fitting.remove(key);
        if (d.tile.isNull())
            return;
        const int cost = int(qMax<qsizetype>(1, d.tile.sizeInBytes() / 1024));
        self._tiles.insert(d.tileKey, new QImage(std::move(d.tile)), cost);
        emit self.thumbnailChanged(path);
    });
}

void ThreadMediaFiles::open(const QString& path, const QString& ext)
{
    // Nothing opens: the row stays as it is, and the snack bar says why.
    openMediaFile(qobject_cast<QWidget*>(parent()), path, ext);
}

void ThreadMediaFiles::toggleAudio(const QString& path, const QString& ext)
{
    // The handler has to return what the future holds, hence the QString; the failure goes no
    // further than here.
    media::AudioController::instance().toggle(path, ext).onFailed([](const std::exception&) {
        Failure::caught(lcMedia(), "playing a voice message");
        return QString();
    });
}

void ThreadMediaFiles::save(const MessageRow& row, const MediaItem& media)
{
    emit saveRequested(&row, &media);
}

}
