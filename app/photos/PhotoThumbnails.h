#pragma once

#include "media/MediaFiles.h"
#include "photos/ThumbnailCache.h"

#include <QObject>
#include <QSet>
#include <QThreadPool>

#include <deque>
#include <vector>

namespace tw::photos {

// The grid's pictures: thumbnails from the media files, decoded at 300 pixels wide off the UI
// thread into a bounded cache. The grid says which paths it wants now (those in and near the view,
// most wanted first); requests for paths no longer wanted are dropped before they begin, and an
// answer that arrives for one is not decoded. So memory follows the cache's bound and the view,
// never the number of photos.
class PhotoThumbnails : public QObject {
    Q_OBJECT
public:
    static constexpr int kDecodeWidth = 300;
    static constexpr qint64 kCacheBytes = qint64(64) << 20;
    // Answers awaited from the media files at once: its conversion slots and one more waiting, so
    // that a slot that frees starts the next at once and they are served in the order wanted (the
    // view first, its top row first); more would wait on the slots' stack, newest first.
    static constexpr int kRequests = media::MediaFiles::kThumbnailSlots + 1;
    static constexpr int kDecodes = 2;

    struct Wanted {
        QString path;
        QString ext;
    };

    explicit PhotoThumbnails(qint64 cacheBytes = kCacheBytes, QObject* parent = nullptr);
    ~PhotoThumbnails() override;

    // The decoded picture, or null (not loaded yet, evicted, or none).
    const QImage* image(const QString& path);
    // Whether the path has no picture (no thumbnail, or it cannot be decoded).
    bool hasNone(const QString& path) const { return _none.contains(path); }

    // Replaces what is wanted, most wanted first.
    void want(const std::vector<Wanted>& wanted);

    const ThumbnailCache& cache() const { return _cache; }
    int asking() const { return int(_asking.size()); }
    int queued() const { return int(_queue.size()); }
    int decoding() const { return _decoding; }

    // Decodes a file at most `width` pixels wide, upright; null when it cannot be read.
    static QImage decode(const QString& file, int width);

signals:
    // A picture arrived, or the path turned out to have none.
    void changed(const QString& path);

private:
    void pump();
    void startDecode(const QString& path, const QString& file);

    ThumbnailCache _cache;
    QSet<QString> _none;
    QSet<QString> _wanted;
    std::deque<Wanted> _queue;
    QSet<QString> _asking;
    struct Decode {
        QString path;
        QString file;
    };
    std::deque<Decode> _decodeQueue;
    QSet<QString> _decodingPaths;
    int _decoding = 0;
    QThreadPool _pool;
};

}
