/*
 * Keeps images in a list ordered by use and an index of iterators into it, so finding, refreshing
 * and removing an entry never walks the list. Insert adds to the byte count, and evict pays it
 * back from the tail.
 */
#include "photos/ThumbnailCache.h"

namespace tw::photos {

const QImage* ThumbnailCache::find(const QString& key)
{
    auto it = _index.find(key);
    if (it == _index.end())
        return nullptr;
    // Splicing relinks the node without copying it, so the iterator in the index stays valid.
    _order.splice(_order.begin(), _order, *it);
    return &(*it)->image;
}

void ThumbnailCache::insert(const QString& key, QImage image)
{
    if (auto it = _index.find(key); it != _index.end()) {
        _bytes -= (*it)->image.sizeInBytes();
        _order.erase(*it);
        _index.erase(it);
    }
    _bytes += image.sizeInBytes();
    _order.push_front({key, std::move(image)});
    _index.insert(key, _order.begin());
    evict();
}

void ThumbnailCache::evict()
{
    // The newest entry always stays, even when it alone exceeds the bound.
    while (_bytes > _max && _order.size() > 1) {
        Entry& last = _order.back();
        _bytes -= last.image.sizeInBytes();
        _index.remove(last.key);
        _order.pop_back();
    }
}

}
