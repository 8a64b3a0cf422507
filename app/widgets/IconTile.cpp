/*
 * Paints a white icon-font glyph on a rounded gradient square; CategoryTile takes its glyph and
 * colour from the category's traits through categoryStyle().
 */
#include "widgets/IconTile.h"

#include "widgets/IconFont.h"

#include <QLinearGradient>
#include <QPainter>

namespace tw {

namespace {

QColor towardsWhite(const QColor& c, qreal amount)
{
    return QColor::fromRgbF(c.redF() + (1 - c.redF()) * amount, c.greenF() + (1 - c.greenF()) * amount,
                            c.blueF() + (1 - c.blueF()) * amount, c.alphaF());
}

}

IconTile::IconTile(const QString& icon, const QColor& color, int size, QWidget* parent)
    : QWidget(parent)
    , _icon(icon)
    , _color(color)
    , _size(size)
{
    setFixedSize(size, size);
}

void IconTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF square(0, 0, _size, _size);
    QLinearGradient gradient(square.topLeft(), square.bottomLeft());
    gradient.setColorAt(0, towardsWhite(_color, 0.12));
    gradient.setColorAt(1, _color);
    // Without this the painter's default pen would outline the rounded square.
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(square, 0.26 * _size, 0.26 * _size);
    // The proportions follow the tile: a size of 50 gives a 28 pixel glyph and corners of radius
    // 13.
    painter.setFont(iconFont(0.56 * _size));
    painter.setPen(Qt::white);
    painter.drawText(square, Qt::AlignCenter, _icon);
}

CategoryStyle categoryStyle(Category category)
{
    const CategoryTraits& traits = traitsOf(category);
    return {QString::fromLatin1(traits.icon), QColor::fromRgba(traits.color)};
}

CategoryTile::CategoryTile(Category category, int size, QWidget* parent)
    : IconTile(categoryStyle(category).icon, categoryStyle(category).color, size, parent)
{
}

}
