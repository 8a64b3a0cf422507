/*
 * Draws shapes through a cache of pictures held for the whole program. `draw` asks `copyRatio`
 * whether the painter takes pixels one to one: if not, the callback paints straight onto it,
 * otherwise the picture found or made under a key of name, pixel size and ratio is copied. The
 * cache and the counter are plain statics without a lock, so calls must come from one thread.
 */
#include "screens/report/BubblePainterStamps.h"

#include <QCache>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>

namespace tw::report::stamps {

namespace {

QCache<QString, QImage>& kept()
{
    static QCache<QString, QImage> cache(4 * 1024);  // KiB
    return cache;
}

int drawn = 0;

}

qreal copyRatio(const QPainter& p)
{
    if (!p.paintEngine() || p.paintEngine()->type() != QPaintEngine::Raster)
        return 0;
    // The device's own scale (a widget rendered into a picture has the picture's).
    const QTransform device = p.deviceTransform();
    if (p.worldTransform().type() > QTransform::TxTranslate || device.type() > QTransform::TxScale ||
        device.m11() != device.m22() || !(device.m11() > 0))
        return 0;
    return device.m11();
}

void draw(QPainter& p, const QRectF& at, const QString& key, const std::function<void(QPainter&, const QSizeF&)>& paint)
{
    const qreal dpr = copyRatio(p);
    if (dpr <= 0 || at.isEmpty()) {
        p.save();
        p.translate(at.topLeft());
        paint(p, at.size());
        p.restore();
        return;
    }
    // Rounded up so that a fractional edge keeps its pixel: 28.5 logical pixels at ratio 1.5 are
    // 42.75, stored as 43.
    const QSize device(int(std::ceil(at.width() * dpr)), int(std::ceil(at.height() * dpr)));
    const QString full = key + u'|' + QString::number(device.width()) + u'x' + QString::number(device.height()) + u'@' +
                         QString::number(int(std::lround(dpr * 100)));
    const QImage* stamp = kept().object(full);
    if (!stamp) {
        auto* image = new QImage(device, QImage::Format_ARGB32_Premultiplied);
        image->setDevicePixelRatio(dpr);
        image->fill(Qt::transparent);
        {
            QPainter inner(image);
            inner.setRenderHints(p.renderHints());
            paint(inner, at.size());
        }
        ++drawn;
        // The cache owns the image from here and deletes it at once when its cost exceeds the
        // limit, so the pointer is looked up again instead of reusing `image`.
        kept().insert(full, image, int(qMax<qsizetype>(1, image->sizeInBytes() / 1024)));
        stamp = kept().object(full);
        if (!stamp) {
            // Larger than the whole cache: drawn directly.
            p.save();
            p.translate(at.topLeft());
            paint(p, at.size());
            p.restore();
            return;
        }
    }
    p.drawImage(at.topLeft(), *stamp);
}

int made()
{
    return drawn;
}

}
