#include "widgets/ButtonSpinner.h"

#include <QAbstractButton>
#include <QPainter>
#include <QStyle>
#include <QVariantAnimation>

namespace tw {

QPixmap spinnerFrame(int px, qreal angle, const QColor& colour, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(px, px) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = qMax<qreal>(2, px / 8.0);
    p.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring = QRectF(0, 0, px, px).adjusted(stroke / 2 + 1, stroke / 2 + 1, -stroke / 2 - 1, -stroke / 2 - 1);
    // Qt counts angles counter-clockwise in sixteenths of a degree; the arc turns clockwise.
    p.drawArc(ring, int(-angle * 16) + 90 * 16, 270 * 16);
    return pixmap;
}

ButtonSpinner::ButtonSpinner(QAbstractButton* button, int px)
    : QObject(button)
    , _button(button)
    , _px(px)
    , _turn(new QVariantAnimation(this))
{
    _turn->setStartValue(0.0);
    _turn->setEndValue(360.0);
    _turn->setDuration(kTurnMs);
    _turn->setLoopCount(-1);
    connect(_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _angle = v.toReal();
        draw();
    });
}

void ButtonSpinner::setSpinning(bool spinning, const QColor& colour)
{
    if (!_button)
        return;
    const bool recoloured = colour != _colour;
    _colour = colour;
    if (spinning == _spinning) {
        // Not turning, the button keeps the icon it has; a turning arc takes the new colour.
        if (spinning && recoloured)
            draw();
        return;
    }
    if (spinning)
        _rest = _button->icon();
    _spinning = spinning;
    _button->setProperty("working", spinning);
    _button->style()->unpolish(_button);
    _button->style()->polish(_button);
    if (spinning) {
        draw();
        _turn->start();
    } else {
        _turn->stop();
        _angle = 0;
        _button->setIcon(_rest);
    }
}

void ButtonSpinner::draw()
{
    if (!_button)
        return;
    const qreal dpr = qMax<qreal>(2, _button->devicePixelRatioF());
    const QPixmap frame = spinnerFrame(_px, _angle, _colour, dpr);
    QIcon icon;
    // The same frame whether the button is enabled or not: a disabled button must still show it turns.
    icon.addPixmap(frame, QIcon::Normal);
    icon.addPixmap(frame, QIcon::Disabled);
    _button->setIcon(icon);
}

}
