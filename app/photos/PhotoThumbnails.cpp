#include "photos/PhotoThumbnails.h"

#include "platform/Log.h"
#include "platform/UiContext.h"
#include "media/MediaFiles.h"
#include "media/ScaledImage.h"

#include <QPointer>
#include <QtConcurrent>

#include <limits>

namespace tw::photos {

PhotoThumbnails::PhotoThumbnails(qint64 cacheBytes, QObject* parent)
    : QObject(parent)
    , _cache(cacheBytes)
{
    _pool.setMaxThreadCount(kDecodes);
}

PhotoThumbnails::~PhotoThumbnails()
{
    _pool.clear();
    _pool.waitForDone();
}

const QImage* PhotoThumbnails::image(const QString& path)
{
    return _cache.find(path);
}

QImage PhotoThumbnails::decode(const QString& file, int width)
{
    return media::readScaled(file, QSize(width, std::numeric_limits<int>::max() / 4));
}

void PhotoThumbnails::want(const std::vector<Wanted>& wanted)
{
    _wanted.clear();
    _queue.clear();
    for (const Wanted& w : wanted) {
        if (w.path.isEmpty() || _wanted.contains(w.path))
            continue;
        _wanted.insert(w.path);
        if (_cache.contains(w.path) || _none.contains(w.path) || _asking.contains(w.path)
            || _decodingPaths.contains(w.path))
            continue;
        _queue.push_back(w);
    }
    // Decodes not begun for paths scrolled away are dropped.
    std::erase_if(_decodeQueue, [this](const Decode& d) {
        if (_wanted.contains(d.path))
            return false;
        _decodingPaths.remove(d.path);
        return true;
    });
    pump();
}

void PhotoThumbnails::pump()
{
    while (_asking.size() < kRequests && !_queue.empty()) {
        const Wanted w = _queue.front();
        _queue.pop_front();
        _asking.insert(w.path);
        const QString path = w.path;
        thenOnUi(media::MediaFiles::thumbnail(w.path, w.ext), this,
                 [path](PhotoThumbnails& self, QFuture<media::MaybePath> f) {
                     self._asking.remove(path);
                     media::MaybePath file;
                     try {
                         file = f.result();
                     } catch (...) {
                         qCWarning(lcPhotos) << "a thumbnail could not be made:" << currentErrorType();
                     }
                     if (!file) {
                         self._none.insert(path);
                         emit self.changed(path);
                     } else if (self._wanted.contains(path)) {
                         self.startDecode(path, *file);
                     }
                     self.pump();
                 });
    }
    while (_decoding < kDecodes && !_decodeQueue.empty()) {
        const Decode d = _decodeQueue.front();
        _decodeQueue.pop_front();
        ++_decoding;
        thenOnUi(QtConcurrent::run(&_pool, &PhotoThumbnails::decode, d.file, kDecodeWidth), this,
                 [path = d.path](PhotoThumbnails& self, QImage image) {
                     --self._decoding;
                     self._decodingPaths.remove(path);
                     if (image.isNull())
                         self._none.insert(path);
                     else
                         self._cache.insert(path, std::move(image));
                     emit self.changed(path);
                     self.pump();
                 });
    }
}

void PhotoThumbnails::startDecode(const QString& path, const QString& file)
{
    if (_decodingPaths.contains(path) || _cache.contains(path))
        return;
    _decodingPaths.insert(path);
    _decodeQueue.push_back({path, file});
}

}
