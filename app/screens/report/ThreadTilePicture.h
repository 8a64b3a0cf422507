#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>

namespace tw::report {

// A tile that waits for its picture: its width in logical pixels, the device pixels to one of them,
// and its height (0: as the picture's proportions make it).
struct TileAsk {
    qreal width = 0;
    qreal dpr = 1;
    qreal height = 0;
};

// The corner radius of an image tile, in logical pixels.
inline constexpr qreal kTileRadius = 10;

// The device pixels of a tile of `box` logical pixels.
QSize tileDeviceSize(QSizeF box, qreal dpr);
// The key of a tile's picture: the path, the box's device pixels and the device ratio.
QString tileKey(const QString& path, QSizeF box, qreal dpr);

// `picture` made ready for a tile of `box` at `dpr`: scaled to cover it, cropped about its centre,
// with the tile's rounded corners (transparent outside), at the box's device pixels, so that
// painting it is a copy. Null for a null picture or an empty box.
QImage tilePicture(const QImage& picture, QSizeF box, qreal dpr);

// What a file gives a thread's tiles: the file decoded at `pixels` wide at most (the height
// following), its height divided by its width, and, for a tile, its picture.
struct ThreadPictures {
    QImage picture;
    double ratio = 0;
    QImage tile;
    QString tileKey;
};

// One job of the thread's picture threads: decode `file` (when `picture` is null; else `picture`
// has the proportions `ratio`), then fit the picture to `tile`'s box when one is asked for.
struct PictureJob {
    QString path;  // the attachment's, for the tile's key
    QString file;
    int pixels = 0;
    QImage picture;
    double ratio = 0;
    std::optional<TileAsk> tile;
};
ThreadPictures makeThreadPictures(const PictureJob& job);

}
