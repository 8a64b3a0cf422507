#include "screens/photos/PhotoPaint.h"

#include "screens/report/ReportPaint.h"

#include <QPainter>

namespace tw::photos {

QRectF containedRect(const QRectF& box, const QSizeF& image)
{
    if (image.isEmpty())
        return {};
    const qreal scale = std::min(box.width() / image.width(), box.height() / image.height());
    const QSizeF size = image * scale;
    return QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void drawFitted(QPainter& p, const QRectF& box, const QImage& image, Fit fit)
{
    if (image.isNull() || box.isEmpty())
        return;
    const QSizeF size = image.deviceIndependentSize();
    if (fit == Fit::Contain) {
        p.drawImage(containedRect(box, size), image);
        return;
    }
    // The largest centred part of the image with the box's proportions.
    const qreal scale = std::max(box.width() / size.width(), box.height() / size.height());
    const QSizeF part(box.width() / scale, box.height() / scale);
    const QRectF source(QPointF((size.width() - part.width()) / 2, (size.height() - part.height()) / 2), part);
    const qreal dpr = image.devicePixelRatio();
    p.drawImage(box, image, QRectF(source.topLeft() * dpr, source.size() * dpr));
}

void paintGlyphAt(QPainter& p, const QRectF& box, const QString& icon, qreal px, const QColor& color)
{
    report::paintGlyph(p, box, icon, px, color);
}

void paintBadge(QPainter& p, const QRectF& box, const QString& icon, qreal px, const QColor& color)
{
    // A dark halo a little larger than the glyph, so that white reads on light pictures too; a
    // round glyph gets a dark disc, which also fills the shape cut out of it.
    if (icon.contains(QLatin1String("circle"))) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 120));
        const qreal d = px * 0.84;
        p.drawEllipse(QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d));
        p.restore();
    } else {
        report::paintGlyph(p, box.translated(0, 1), icon, px + 3, QColor(0, 0, 0, 90));
    }
    report::paintGlyph(p, box, icon, px, color);
}

}
