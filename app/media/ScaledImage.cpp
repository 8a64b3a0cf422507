/*
 * Decodes pictures at about the size wanted, brings them to an exact fit, and writes JPEG copies.
 * Callers think in upright pixels, while the reader's clip and scaled size are in stored pixels;
 * readScaled converts between the two. The fitting functions build on it and rescale the decoded
 * image where its size is not yet right. Failures come back as a null image, an invalid size or
 * false.
 */
#include "media/ScaledImage.h"

#include "platform/ReplacingFile.h"

#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

#include <cmath>

namespace tw::media {

namespace {

// Maps stored pixels to upright ones for a reader's orientation.
QTransform toUpright(QImageIOHandler::Transformations t, QSize stored)
{
    // The steps apply in the order mirror, flip, quarter turn clockwise. The offsets keep results
    // inside the picture: the turn sends (x, y) to (h - y, x), so in a 400x300 picture the corner
    // (0, 300) lands on (0, 0).
    const qreal w = stored.width(), h = stored.height();
    QTransform m;
    if (t & QImageIOHandler::TransformationMirror)
        m = m * QTransform(-1, 0, 0, 1, w, 0);
    if (t & QImageIOHandler::TransformationFlip)
        m = m * QTransform(1, 0, 0, -1, 0, h);
    if (t & QImageIOHandler::TransformationRotate90)
        m = m * QTransform(0, 1, -1, 0, h, 0);
    return m;
}

QSize fitInside(QSize size, QSize box)
{
    if (size.width() <= box.width() && size.height() <= box.height())
        return size;
    // A very thin picture could round to nothing: 5000x1 in a 100x100 box scales to 100x0, which
    // becomes 100x1.
    return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

}

QSize fitInSquare(QSize size, int side)
{
    if (size.width() <= side && size.height() <= side)
        return size;
    // The longer side gets exactly `side`: 4000x3000 at 360 gives 360x270.
    if (size.width() >= size.height())
        return QSize(side, qMax(1, int(std::lround(double(side) * size.height() / size.width()))));
    return QSize(qMax(1, int(std::lround(double(side) * size.width() / size.height()))), side);
}

QSize uprightSize(const QString& file)
{
    QImageReader reader(file);
    QSize size = reader.size();
    // The Rotate90 bit is also set in a turn by 270 degrees, so this covers both cases where width
    // and height swap.
    if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

QImage readScaled(const QString& file, QSize box, QRect part)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // Without a stored size or a box there is nothing to scale by, so the reader decodes the
    // picture whole.
    if (!stored.isValid() || box.isEmpty())
        return reader.read();
    const QImageIOHandler::Transformations t = reader.transformation();
    const bool turned = t & QImageIOHandler::TransformationRotate90;
    QRect clip;
    QSize shown = turned ? stored.transposed() : stored;
    if (!part.isEmpty()) {
        const QRect upright = part.intersected(QRect(QPoint(0, 0), shown));
        if (upright.isEmpty())
            return {};
        // Takes the part back to stored pixels. For a 400x300 picture turned by 90 degrees, the
        // upright part 100x50 at (0, 0) becomes 50x100 at (0, 200). Rounding outwards may pass the
        // edge, hence the second intersection.
        clip = toUpright(t, stored).inverted().mapRect(QRectF(upright)).toAlignedRect()
                   .intersected(QRect(QPoint(0, 0), stored));
        shown = turned ? clip.size().transposed() : clip.size();
        reader.setClipRect(clip);
    }
    QSize scaled = fitInside(shown, box);
    if (scaled != shown) {
        // The reader scales before it turns, so the size goes back to stored orientation:
        // 4000x3000 shown as 3000x4000 fits a 360 square as 270x360 and is set as 360x270.
        if (turned)
            scaled.transpose();
        reader.setScaledSize(scaled);
    }
    return reader.read();
}

bool writeJpegCopy(const QImage& image, const QString& target, const QString& part)
{
    ReplacingFile file(target, part);
    if (!file.open(nullptr))
        return false;
    // The writer's own result misses a full disk: the file's buffer is flushed after it.
    QImageWriter writer(&file.device(), "jpeg");
    writer.setQuality(88);
    // JPEG has no alpha channel.
    if (!writer.write(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image))
        return false;
    return file.commit(nullptr, ReplacingFile::Existing::Keep);
}

QImage fittedInside(const QImage& image, QSize box)
{
    const QSize want = fitInside(image.size(), box);
    return want == image.size() ? image : image.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage fittedTo(const QImage& image, QSize box, BoxFit fit)
{
    if (fit == BoxFit::Inside || image.isNull() || box.isEmpty())
        return fittedInside(image, box);
    const QSize size = image.size();
    // The largest area of the box's shape that the image holds: 400x300 for a square box gives
    // 300x300, taken from x = 50.
    const QSize part = box.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const QRect centre(QPoint((size.width() - part.width()) / 2, (size.height() - part.height()) / 2), part);
    return image.copy(centre).scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage readFitted(const QString& file, QSize box, BoxFit fit)
{
    if (fit == BoxFit::Inside || box.isEmpty())
        return readScaled(file, box);
    const QSize size = uprightSize(file);
    if (!size.isValid())
        return {};
    // Expanding gives a size that covers the box: 4000x3000 for 100x100 decodes at 133x100, and
    // fittedTo then crops the sides.
    return fittedTo(readScaled(file, size.scaled(box, Qt::KeepAspectRatioByExpanding)), box, fit);
}

QImage fittedInSquare(const QString& source, int side)
{
    const QSize size = uprightSize(source);
    if (!size.isValid())
        return {};
    QImage image = readScaled(source, fitInSquare(size, side));
    if (image.isNull())
        return {};
    // The reader may round a scaled size; the copy keeps the exact fit.
    const QSize want = fitInSquare(image.size(), side);
    if (image.size() != want)
        image = image.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

}
