/*
 * Classifies photo records by their fields and builds filtered lists and counts from that.
 * Filtered lists copy the items but not the records behind them, so the records must outlive the
 * lists, and each item needs a non-null record.
 */
#include "photos/PhotoItems.h"

#include "records/RecordWords.h"

#include <algorithm>

namespace tw::photos {

bool isPresent(const PhotoRecord& r)
{
    return !r.path.isEmpty();
}

bool isVideo(const PhotoRecord& r)
{
    return r.type == words::video;
}

bool isFavorite(const PhotoRecord& r)
{
    return !r.favorite.isEmpty();
}

bool passesFilter(const PhotoRecord& r, const QString& filter)
{
    if (filter == filters::photo)
        return !isVideo(r);
    if (filter == filters::video)
        return isVideo(r);
    if (filter == filters::fav)
        return isFavorite(r);
    // Any other filter text passes everything, just as "all" does.
    return true;
}

PhotoItems filtered(const PhotoItems& items, const QString& filter)
{
    if (filter == filters::all)
        return items;
    PhotoItems out;
    std::copy_if(items.begin(), items.end(), std::back_inserter(out),
                 [&](const PhotoItem& i) { return passesFilter(*i.record, filter); });
    return out;
}

PhotoCounts countsOf(const PhotoItems& items)
{
    PhotoCounts c;
    c.all = qint64(items.size());
    // Whatever is not a video counts as a photo, so the two counts add up to all.
    for (const PhotoItem& i : items)
        (isVideo(*i.record) ? c.videos : c.photos) += 1;
    return c;
}

qint64 absentCount(const PhotoItems& items)
{
    return qint64(std::count_if(items.begin(), items.end(), [](const PhotoItem& i) { return !isPresent(*i.record); }));
}

}
