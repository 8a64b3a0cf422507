#include "photos/PhotoThumbnails.h"

#include "platform/Log.h"
#include "platform/UiContext.h"
#include "media/MediaFiles.h"

#include <QPointer>

#include <limits>

namespace tw::photos {

PhotoThumbnails::PhotoThumbnails(qint64 cacheBytes, QObject* parent)
    : QObject(parent)
    , _cache(cacheBytes)
{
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
        if (_cache.contains(w.path) || _none.contains(w.path) || _asking.contains(w.path))
            continue;
        _queue.push_back(w);
    }
    pump();
}

void PhotoThumbnails::pump()
{
    const QSize box(kDecodeWidth, std::numeric_limits<int>::max() / 4);
    while (_asking.size() < kRequests && !_queue.empty()) {
        const Wanted w = _queue.front();
        const bool slot = media::MediaFiles::thumbnailTakesSlot(w.ext);
        if (slot && _askingSlots >= kSlotRequests)
            break;
        _queue.pop_front();
        _asking.insert(w.path);
        _askingSlots += slot ? 1 : 0;
        const QString path = w.path;
        thenOnUi(media::MediaFiles::thumbnailPicture(w.path, w.ext, box), this,
                 [path, slot](PhotoThumbnails& self, QFuture<QImage> f) {
                     self._askingSlots -= slot ? 1 : 0;
                     self._asking.remove(path);
                     QImage picture;
                     try {
                         picture = f.result();
                     } catch (...) {
                         qCWarning(lcPhotos) << "a thumbnail could not be made:" << currentErrorType();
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
