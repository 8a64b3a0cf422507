#pragma once

#include "records/Records.h"

#include <QString>

#include <vector>

namespace tw::photos {

// One photo record as the library shows it, with its packed local date (report::kNoDate when none).
struct PhotoItem {
    const PhotoRecord* record = nullptr;
    qint64 civil = -1;
};

using PhotoItems = std::vector<PhotoItem>;

// Whether the record's file is in the backup.
bool isPresent(const PhotoRecord& r);
bool isVideo(const PhotoRecord& r);
bool isFavorite(const PhotoRecord& r);

// The library's filters: "all", "photo", "video" and "fav".
namespace filters {
inline const QString all = QStringLiteral("all");
inline const QString photo = QStringLiteral("photo");
inline const QString video = QStringLiteral("video");
inline const QString fav = QStringLiteral("fav");
}

bool passesFilter(const PhotoRecord& r, const QString& filter);
// The items that pass the filter, in their order.
PhotoItems filtered(const PhotoItems& items, const QString& filter);

// The counts of the chips, always over every item.
struct PhotoCounts {
    qint64 all = 0;
    qint64 photos = 0;
    qint64 videos = 0;
};
PhotoCounts countsOf(const PhotoItems& items);

// Items whose file is not in the backup.
qint64 absentCount(const PhotoItems& items);

}
