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

bool PhotoThumbnails::current(const QString& key)
{
    const QImage* held = _cache.find(key);
    return held && (_fit == media::BoxFit::Inside || held->size() == _box);
}

const QImage* PhotoThumbnails::image(const QString& path)
{
    return _cache.find(keyOf(path));
}

void PhotoThumbnails::want(const std::vector<Wanted>& wanted)
{
    _wanted.clear();
    _queue.clear();
    for (Wanted w : wanted) {
        if (w.path.isEmpty() || _wanted.contains(w.path))
            continue;
        _wanted.insert(w.path);
        w.key = media::MediaFiles::sourceKey(w.path);
        _keys.insert(w.path, w.key);
        if (current(w.key) || _none.contains(w.key) || _asking.contains(w.key))
            continue;
        _queue.push_back(std::move(w));
    }
    pump();
}

void PhotoThumbnails::pump()
{
    // Requests that may be slow (a conversion slot, a whole decode) are bounded apart; one that must
    // wait for its bound lets those behind it go first, so that a slow picture never holds up the
    // quick ones.
    for (auto it = _queue.begin(); it != _queue.end();) {
        if (!it->inView && _asking.size() >= kRequests)
            break;
        const bool slot = media::MediaFiles::thumbnailTakesSlot(it->ext);
        const bool whole = !slot && media::MediaFiles::thumbnailMayDecodeWhole(it->ext);
        if ((slot && _askingSlots >= kSlotRequests) || (whole && _askingWhole >= kWholeRequests)) {
            ++it;
            continue;
        }
        const Wanted w = std::move(*it);
        _queue.erase(it);
        _asking.insert(w.key);
        _askingSlots += slot ? 1 : 0;
        _askingWhole += whole ? 1 : 0;
        const QString path = w.path;
        const QString key = w.key;
        thenOnUi(media::MediaFiles::thumbnailPicture(w.path, w.ext, _box, _fit), this,
                 [path, key, slot, whole](PhotoThumbnails& self, QFuture<QImage> f) {
                     self._askingSlots -= slot ? 1 : 0;
                     self._askingWhole -= whole ? 1 : 0;
                     self._asking.remove(key);
                     QImage picture;
                     try {
                         picture = f.result();
                     } catch (...) {
                         Failure::caught(lcPhotos(), "making a thumbnail");
                     }
                     // A picture that came for a path scrolled away is kept too: it costs no more now.
                     if (picture.isNull())
                         self._none.insert(key);
                     else
                         self._cache.insert(key, std::move(picture));
                     emit self.changed(path);
                     self.pump();
                 });
        // An answer known at once has pumped already, changing the queue: look again from its start.
        it = _queue.begin();
    }
}

}
