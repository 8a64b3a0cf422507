/*
 * Turns an image file or a decoded picture into a tile that is painted without scaling, working on
 * QImage alone so that it can run off the UI thread. makeThreadPictures() decodes when no picture
 * is given, settles the tile's box, fits the picture to it and names it with tileKey(), which a
 * caller also uses to look the tile up.
 */
#include "screens/report/ThreadTilePicture.h"

#include "media/ScaledImage.h"
#include "screens/report/BubbleLayout.h"

#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace tw::report {

QSize tileDeviceSize(QSizeF box, qreal dpr)
{
    return QSize(int(std::lround(box.width() * dpr)), int(std::lround(box.height() * dpr)));
}

QString tileKey(const QString& path, QSizeF box, qreal dpr)
{
    const QSize device = tileDeviceSize(box, dpr);
    // The ratio belongs in the key: 100 by 100 at 2 and 200 by 200 at 1 are both 200 by 200 device
    // pixels, but their corners have radii of 20 and 10.
    return path + u'|' + QString::number(device.width()) + u'x' + QString::number(device.height()) + u'@' +
           QString::number(int(std::lround(dpr * 100)));
}

QImage tilePicture(const QImage& picture, QSizeF box, qreal dpr)
{
    const QSize device = tileDeviceSize(box, dpr);
    if (picture.isNull() || device.isEmpty())
        return {};
    const QImage covering = media::fittedTo(picture, device, media::BoxFit::Cover);
    QImage out(device, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(covering);
        p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(device)), kTileRadius * dpr, kTileRadius * dpr);
    }
    // Set only after painting: earlier, the painter would scale by it, and the sizes above are in
    // device pixels already.
    out.setDevicePixelRatio(dpr);
    return out;
}

namespace {

// The file at `pixels` wide at most, and its proportions as shown (turned as its EXIF says).
ThreadPictures decodeAt(const QString& file, int pixels)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid())
        return {};
    // The reader's size and scaled size are those before turning. A file of 4000 by 3000 turned by
    // 90 degrees shows as 3000 by 4000; for 300 pixels it is to show as 300 by 400, so the reader
    // is asked for 400 by 300.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    if (turned)
        size.transpose();
    ThreadPictures out;
    out.ratio = double(size.height()) / size.width();
    if (size.width() > pixels) {
        QSize scaled(pixels, qMax(1, int(std::lround(pixels * out.ratio))));
        if (turned)
            scaled.transpose();
        reader.setScaledSize(scaled);
    }
    out.picture = reader.read();
    return out;
}

}

ThreadPictures makeThreadPictures(const PictureJob& job)
{
    ThreadPictures out;
    if (job.picture.isNull()) {
        out = decodeAt(job.file, job.pixels);
    } else {
        out.picture = job.picture;
        out.ratio = job.ratio;
    }
    if (job.tile && !out.picture.isNull()) {
        const qreal height = job.tile->height > 0 ? job.tile->height : imageTileHeight(job.tile->width, out.ratio);
        const QSizeF box(job.tile->width, height);
        out.tile = tilePicture(out.picture, box, job.tile->dpr);
        out.tileKey = tileKey(job.path, box, job.tile->dpr);
    }
    return out;
}

}
