/*
 * Draws a three-quarter arc and turns it 8 degrees per 16 ms timer tick from construction on, so a
 * full turn takes 45 ticks, about 0.72 s.
 */
#include "widgets/ProgressRing.h"

#include <QPainter>
#include <QTimer>

namespace tw::report {

ProgressRing::ProgressRing(int size, QColor color, qreal stroke, QWidget* parent)
    : QWidget(parent)
    , _color(color)
    , _stroke(stroke)
    , _timer(new QTimer(this))
{
    setFixedSize(size, size);
    _timer->setInterval(16);
    connect(_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + 8) % 360;
        update();
    });
    _timer->start();
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(_color, _stroke, Qt::SolidLine, Qt::RoundCap));
    // Half the stroke falls outside the arc's path; this inset keeps it from being clipped (stroke
    // 3 gives 2.5).
    const qreal m = _stroke / 2 + 1;
    // Qt counts sixteenths of a degree counter-clockwise, hence the minus for a clockwise turn.
    p.drawArc(QRectF(rect()).adjusted(m, m, -m, -m), -_angle * 16, 270 * 16);
}

}
