#include "photos/PhotoThumbnails.h"

#include "errors/Failure.h"
#include "platform/Log.h"
#include "platform/UiContext.h"
#include "media/MediaFiles.h"

#include <QPointer>

#include <limits>

namespace tw::photos {

PhotoThumbnails::PhotoThumbnails(qint64 cacheBytes, QObject* parent)
    : QObject(parent)
    , _box(kDecodeWidth, std::numeric_limits<int>::max() / 4)
    , _cache(cacheBytes)
{
}

void PhotoThumbnails::coverTiles(QSize size)
{
    if (size.isEmpty())
        return;
    _box = size;
    _fit = media::BoxFit::Cover;
}

bool PhotoThumbnails::current(const QString& path)
{
    const QImage* held = _cache.find(path);
    return held && (_fit == media::BoxFit::Inside || held->size() == _box);
}

const QImage* PhotoThumbnails::image(const QString& path)
{
    return _cache.find(path);
}

void PhotoThumbnails::want(const std::vector<Wanted>& wanted)
{
    _wanted.clear();
    _queue.clear();
    for (const Wanted& w : wanted) {
        if (w.path.isEmpty() || _wanted.contains(w.path))
            continue;
        _wanted.insert(w.path);
        if (current(w.path) || _none.contains(w.path) || _asking.contains(w.path))
            continue;
        _queue.push_back(w);
    }
    pump();
}

void PhotoThumbnails::pump()
{
    while (_asking.size() < kRequests && !_queue.empty()) {
        const Wanted w = _queue.front();
        const bool slot = media::MediaFiles::thumbnailTakesSlot(w.ext);
        if (slot && _askingSlots >= kSlotRequests)
            break;
        _queue.pop_front();
        _asking.insert(w.path);
        _askingSlots += slot ? 1 : 0;
        const QString path = w.path;
        thenOnUi(media::MediaFiles::thumbnailPicture(w.path, w.ext, _box, _fit), this,
                 [path, slot](PhotoThumbnails& self, QFuture<QImage> f) {
                     self._askingSlots -= slot ? 1 : 0;
                     self._asking.remove(path);
                     QImage picture;
                     try {
                         picture = f.result();
                     } catch (...) {
                         Failure::caught(lcPhotos(), "making a thumbnail");
                     }
                     // A picture that came for a path scrolled away is kept too: it costs no more now.
                     if (picture.isNull())
                         self._none.insert(path);
                     else
                         self._cache.insert(path, std::move(picture));
                     emit self.changed(path);
                     self.pump();
                 });
    }
}

}
