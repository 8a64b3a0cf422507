/*
 * Paints a card with a shadow strip below it and lays its child out inside the card. cardRect()
 * and the layout margins both reserve the strip through kShadowSpace, so they stay in step.
 */
#include "widgets/Panel.h"

#include "theme/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tw {

Panel::Panel(QWidget* child, QMargins padding, QWidget* parent)
    : QWidget(parent)
    , _layout(new QVBoxLayout(this))
{
    // One pixel per side for the border, plus the strip: padding of 16 gives margins of 17, and 20
    // at the bottom.
    _layout->setContentsMargins(padding + QMargins(1, 1, 1, 1 + kShadowSpace));
    _layout->setSpacing(0);
    if (child)
        setChild(child);
}

void Panel::setChild(QWidget* child)
{
    if (_child)
        _child->deleteLater();
    _child = child;
    if (child)
        _layout->addWidget(child);
}

QRectF Panel::cardRect() const
{
    // The inset of 0.4 is half the 0.8 border pen, so the whole stroke falls inside the widget.
    return QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4 - kShadowSpace);
}

void Panel::paintEvent(QPaintEvent*)
{
    const AppColors& c = Theme::instance().colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    constexpr qreal radius = 12;

    // The shadow: black at 3 %, two pixels down, softened by a few widening layers.
    painter.setPen(Qt::NoPen);
    // Alpha rises 3, 5, 7 while spread falls 2, 1.3, 0.6, so the shadow is darkest near the card.
    for (int i = 0; i < 3; ++i) {
        QColor shade(0, 0, 0, 3 + i * 2);
        painter.setBrush(shade);
        const qreal spread = 2 - i * 0.7;
        painter.drawRoundedRect(card.translated(0, 2).adjusted(-spread / 2, 0, spread / 2, spread / 2 + 1 - i * 0.3),
                                radius + spread, radius + spread);
    }

    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    painter.fillPath(path, c.panel);
    painter.setPen(QPen(c.border, 0.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

}
