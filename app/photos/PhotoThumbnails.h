#pragma once

#include "media/MediaFiles.h"
#include "photos/ThumbnailCache.h"

#include <QObject>
#include <QSet>

#include <deque>
#include <vector>

namespace tw::photos {

// The grid's pictures: thumbnails from the media files, 300 pixels wide or cropped and scaled to
// cover a tile, made or decoded off the UI thread into a bounded cache. The grid says which paths
// it wants now (those in and near the view, most wanted first); requests for paths no longer wanted
// are dropped before they begin. So memory follows the cache's bound and the view, never the
// number of photos. Pictures are kept under their source's key (path, size and modification time,
// as the media files keep theirs), taken when the path is wanted: a file replaced meanwhile is asked
// for again.
class PhotoThumbnails : public QObject {
    Q_OBJECT
public:
    static constexpr int kDecodeWidth = 300;
    static constexpr qint64 kCacheBytes = qint64(64) << 20;
    // Answers awaited from the media files at once: every tile in view, handed over together so that
    // the threads never wait for the UI thread between them; beyond the view, four times their
    // threads, so that the threads stay fed while the answers wait for the UI thread (a frame being
    // painted) before the next requests go out; a request handed over is no longer dropped when
    // scrolled away. Of them, those that wait for a conversion slot are at most the slots and one
    // more, so that a slot that frees starts the next at once and they are served in the order
    // wanted (the view first, its top row first); more would wait on the slots' stack, newest first.
    static constexpr int kRequests = 4 * media::MediaFiles::kThumbnailThreads;
    static constexpr int kSlotRequests = media::MediaFiles::kThumbnailSlots + 1;
    // HEIF photos: most come at once from their own thumbnail images; one without decodes whole, on
    // a lane of its own.
    static constexpr int kWholeRequests = media::MediaFiles::kThumbnailThreads;

    struct Wanted {
        QString path;
        QString ext;
        bool inView = false;  // asked at once, however many
        QString key = {};     // filled in by want()
    };

    explicit PhotoThumbnails(qint64 cacheBytes = kCacheBytes, QObject* parent = nullptr);

    // The decoded picture of the path's file as it was last wanted, or null (not loaded yet,
    // evicted, or none).
    const QImage* image(const QString& path);
    // Whether the path has no picture (no thumbnail, or it cannot be decoded).
    bool hasNone(const QString& path) const { return _none.contains(keyOf(path)); }
    // Whether a picture of the path's file as it was last wanted is held.
    bool holds(const QString& path) const { return _cache.contains(keyOf(path)); }

    // Pictures from now on cover a tile of `size` device pixels, so that a grid only copies them.
    // A picture held at another size stays until it is wanted again and comes at the new one.
    void coverTiles(QSize size);

    // Replaces what is wanted, most wanted first.
    void want(const std::vector<Wanted>& wanted);

    const ThumbnailCache& cache() const { return _cache; }
    int asking() const { return int(_asking.size()); }
    int queued() const { return int(_queue.size()); }

signals:
    // A picture arrived, or the path turned out to have none.
    void changed(const QString& path);

private:
    void pump();
    // Whether a held picture is of the size asked now.
    bool current(const QString& key);
    QString keyOf(const QString& path) const { return _keys.value(path, path); }

    QSize _box;
    media::BoxFit _fit = media::BoxFit::Inside;
    ThumbnailCache _cache;
    QHash<QString, QString> _keys;  // path -> its source's key when last wanted
    QSet<QString> _none;
    QSet<QString> _wanted;
    std::deque<Wanted> _queue;
    QSet<QString> _asking;
    int _askingSlots = 0;
    int _askingWhole = 0;
};

}
