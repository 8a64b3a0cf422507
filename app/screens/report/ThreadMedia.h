#pragma once

#include "records/Records.h"

#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <optional>

namespace tw::report {

struct MessageRow;

// What the thread asks of the media services: thumbnails and their proportions, opening and
// playing attachments, saving one. This base shows placeholders and does nothing; the media
// services replace it.
class ThreadMedia : public QObject {
    Q_OBJECT
public:
    struct Thumb {
        bool loaded = true;   // the answer is known (false: a progress ring)
        QImage image;         // null: the image icon
        bool fitted = false;  // `image` is the tile's own picture, to be copied as it is
    };

    using QObject::QObject;

    // Height divided by width, once known.
    virtual std::optional<double> ratio(const QString& path) const { return std::nullopt; }
    // The picture for a tile of that width (decoded at twice it).
    virtual Thumb thumbnail(const QString& path, const QString& ext, qreal width) { return {}; }
    // The picture for a tile of `box` (logical pixels) at `dpr` device pixels to one: once made,
    // fitted (cropped to cover the box, its corners rounded, at the box's device pixels); until
    // then the thumbnail to scale into it, if any.
    virtual Thumb tile(const QString& path, const QString& ext, QSizeF box, qreal dpr)
    {
        return thumbnail(path, ext, box.width());
    }
    virtual void open(const QString& path, const QString& ext) {}
    virtual void toggleAudio(const QString& path, const QString& ext) {}
    virtual void save(const MessageRow& row, const MediaItem& media) {}

signals:
    // A thumbnail or its ratio arrived; the tiles of that path are measured and painted again.
    void thumbnailChanged(const QString& path);
    // The audio hand-off changed; voice rows are painted again.
    void audioChanged();
};

}
