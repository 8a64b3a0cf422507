/*
 * Paints a half-pixel line along the middle of a strip that the constructor fixes at one pixel
 * thick, leaving the length to the layout.
 */
#include "widgets/Divider.h"

#include "theme/Theme.h"

#include <QPainter>

namespace tw {

Divider::Divider(Qt::Orientation orientation, int indent, QWidget* parent)
    : QWidget(parent)
    , _orientation(orientation)
    , _indent(indent)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is looked up at each paint, so nothing here goes stale.
    painter.setPen(QPen(Theme::instance().colors().border, 0.5));
    if (_orientation == Qt::Horizontal)
        painter.drawLine(QPointF(_indent, 0.5), QPointF(width(), 0.5));
    else
        painter.drawLine(QPointF(0.5, _indent), QPointF(0.5, height()));
}

}
