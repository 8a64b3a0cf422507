#pragma once

#include "screens/report/ThreadMedia.h"
#include "screens/report/ThreadTilePicture.h"

#include <QCache>
#include <QHash>
#include <QSet>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace tw::report {

// What the run knows of media files, shared by the explorers' media: the display copy of a file
// (none: there is none) and its height divided by its width. Both are kept under the file's source
// key (its path, size and modification time), so a file replaced during the run is a new entry.
struct ThreadMediaMemory {
    QHash<QString, std::optional<QString>> shown;
    QHash<QString, double> ratios;
};

// The thread's media through the media files service: thumbnails from display copies, decoded off
// the UI thread at twice the tile width, opening, the audio hand-off and saving. Which copy a path
// has and its proportions are remembered in `memory` (the run's), so a tile scrolled back into view
// gets its final size at once; decoded pictures are kept in a bounded cache. A path's file is looked
// at once per provider, the first time the path is asked about. A tile's picture is fitted to it on
// those threads too, in the job that decodes the file when the tile asked first, so that the UI
// thread only copies it.
class ThreadMediaFiles : public ThreadMedia {
    Q_OBJECT
public:
    explicit ThreadMediaFiles(std::shared_ptr<ThreadMediaMemory> memory, QObject* parent = nullptr);
    ~ThreadMediaFiles() override;

    std::optional<double> ratio(const QString& path) const override;
    Thumb thumbnail(const QString& path, const QString& ext, qreal width) override;
    Thumb tile(const QString& path, const QString& ext, QSizeF box, qreal dpr) override;
    void open(const QString& path, const QString& ext) override;
    void toggleAudio(const QString& path, const QString& ext) override;
    void save(const MessageRow& row, const MediaItem& media) override;

    // What turns a job into pictures, on the picture threads (tests watch where it runs).
    using PictureMaker = std::function<ThreadPictures(const PictureJob&)>;
    void setPictureMaker(PictureMaker maker) { _maker = std::move(maker); }

signals:
    // The save button of an attachment was pressed (both stay valid with the loaded backup).
    void saveRequested(const tw::report::MessageRow* row, const tw::MediaItem* media);

private:
    Thumb picture(const QString& path, const QString& ext, qreal width, std::optional<TileAsk> tile);
    void request(const QString& path, const QString& ext, int pixels, std::optional<TileAsk> tile);
    void decode(const QString& path, const QString& file, int pixels, std::optional<TileAsk> tile);
    void fit(const QString& path, const QString& key, const QImage& picture, const TileAsk& tile);
    // The path's source key as the file was when this provider first asked about it.
    const QString& keyOf(const QString& path) const;

    std::shared_ptr<ThreadMediaMemory> _memory;
    mutable QHash<QString, QString> _keys;  // path -> source key
    QSet<QString> _asked;      // display copies requested by this provider
    QSet<QString> _decoding;   // path|pixels
    QSet<QString> _undecodable;
    QSet<QString> _failed;
    QSet<QString> _fitting;  // tile keys
    QCache<QString, QImage> _images;
    QCache<QString, QImage> _tiles;
    PictureMaker _maker = makeThreadPictures;
    QThreadPool _pool;
};

}
