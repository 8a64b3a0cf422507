#include "screens/report/ThreadMediaFiles.h"

#include "errors/Failure.h"
#include "platform/Log.h"
#include "platform/UiContext.h"
#include "media/AudioController.h"
#include "media/MediaFiles.h"
#include "widgets/MediaFileOpen.h"

#include <QImageReader>
#include <QWidget>
#include <QPointer>
#include <QtConcurrent>

#include <cmath>

namespace tw::report {

namespace {

QString pictureKey(const QString& path, int pixels)
{
    return path + u'|' + QString::number(pixels);
}

struct Decoded {
    QImage image;
    double ratio = 0;
};

Decoded decodeAt(const QString& file, int pixels)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid())
        return {};
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    Decoded out;
    out.ratio = double(size.height()) / size.width();
    if (size.width() > pixels) {
        QSize scaled(pixels, qMax(1, int(std::lround(pixels * out.ratio))));
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            scaled.transpose();
        reader.setScaledSize(scaled);
    }
    out.image = reader.read();
    return out;
}

}

ThreadMediaFiles::ThreadMediaFiles(std::shared_ptr<ThreadMediaMemory> memory, QObject* parent)
    : ThreadMedia(parent)
    , _memory(memory ? std::move(memory) : std::make_shared<ThreadMediaMemory>())
    , _images(96 * 1024)  // KiB
{
    _pool.setMaxThreadCount(2);
}

ThreadMediaFiles::~ThreadMediaFiles()
{
    _pool.clear();
    _pool.waitForDone();
}

const QString& ThreadMediaFiles::keyOf(const QString& path) const
{
    auto it = _keys.find(path);
    if (it == _keys.end())
        it = _keys.insert(path, media::MediaFiles::sourceKey(path));
    return *it;
}

std::optional<double> ThreadMediaFiles::ratio(const QString& path) const
{
    auto it = _memory->ratios.constFind(keyOf(path));
    if (it == _memory->ratios.constEnd())
        return std::nullopt;
    return *it;
}

ThreadMedia::Thumb ThreadMediaFiles::thumbnail(const QString& path, const QString& ext, qreal width)
{
    const int pixels = int(std::lround(width * 2));
    if (const QImage* image = _images.object(pictureKey(path, pixels)))
        return {true, *image};
    if (_failed.contains(path))
        return {true, {}};
    auto known = _memory->shown.constFind(keyOf(path));
    if (known == _memory->shown.constEnd()) {
        request(path, ext, pixels);
        return {false, {}};
    }
    if (!*known || _undecodable.contains(path))
        return {true, {}};
    decode(path, **known, pixels);
    return {false, {}};
}

void ThreadMediaFiles::request(const QString& path, const QString& ext, int pixels)
{
    if (_asked.contains(path))
        return;
    _asked.insert(path);
    QPointer<ThreadMediaFiles> self(this);
    whenDoneOnUi(media::MediaFiles::displayable(path, ext), [self, memory = _memory, path, key = keyOf(path), pixels](QFuture<media::MaybePath> f) {
        std::optional<QString> copy;
        try {
            copy = f.result();
            memory->shown.insert(key, copy);
        } catch (...) {
            // The copy failed (a decryption error): the image icon here, nothing remembered for the run.
            Failure::caught(lcMedia(), "making a display copy");
            if (self)
                self->_failed.insert(path);
        }
        if (!self)
            return;
        // The picture is decoded at once, so its tile changes once.
        if (copy)
            self->decode(path, *copy, pixels);
        else
            emit self->thumbnailChanged(path);
    });
}

void ThreadMediaFiles::decode(const QString& path, const QString& file, int pixels)
{
    const QString key = pictureKey(path, pixels);
    if (_decoding.contains(key))
        return;
    _decoding.insert(key);
    thenOnUi(QtConcurrent::run(&_pool, decodeAt, file, pixels), this,
             [path, key](ThreadMediaFiles& self, Decoded d) {
                 self._decoding.remove(key);
                 if (d.image.isNull()) {
                     self._undecodable.insert(path);
                 } else {
                     if (const QString& source = self.keyOf(path); !self._memory->ratios.contains(source))
                         self._memory->ratios.insert(source, d.ratio);
                     const int cost = int(qMax<qsizetype>(1, d.image.sizeInBytes() / 1024));
                     self._images.insert(key, new QImage(std::move(d.image)), cost);
                 }
                 emit self.thumbnailChanged(path);
             });
}

void ThreadMediaFiles::open(const QString& path, const QString& ext)
{
    // Nothing opens: the row stays as it is, and the snack bar says why.
    openMediaFile(qobject_cast<QWidget*>(parent()), path, ext);
}

void ThreadMediaFiles::toggleAudio(const QString& path, const QString& ext)
{
    media::AudioController::instance().toggle(path, ext).onFailed([](const std::exception&) {
        Failure::caught(lcMedia(), "playing a voice message");
        return QString();
    });
}

void ThreadMediaFiles::save(const MessageRow& row, const MediaItem& media)
{
    emit saveRequested(&row, &media);
}

}
