/*
 * Paints a horizontal gradient from the theme's background colour to transparent, solid at the
 * left for the left edge and at the right otherwise.
 */
#include "screens/report/EdgeFade.h"

#include "theme/Theme.h"

#include <QLinearGradient>
#include <QPainter>

namespace tw::report {

EdgeFade::EdgeFade(Qt::Edge edge, QWidget* parent)
    : QWidget(parent)
    , _edge(edge)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedWidth(kWidth);
}

void EdgeFade::paintEvent(QPaintEvent*)
{
    QColor solid = Theme::instance().colors().background;
    // Same colour with zero alpha, so only the opacity changes across the strip.
    QColor clear = solid;
    clear.setAlpha(0);
    const bool left = _edge == Qt::LeftEdge;
    QLinearGradient g(QPointF(0, 0), QPointF(width(), 0));
    g.setColorAt(0, left ? solid : clear);
    g.setColorAt(1, left ? clear : solid);
    QPainter p(this);
    p.fillRect(rect(), g);
}

}
