#include "widgets/ToggleSwitch.h"

#include "theme/Theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace tw {

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent)
    , _slide(new QVariantAnimation(this))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    _slide->setDuration(150);
    _slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _position = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        _slide->stop();
        if (!isVisible()) {
            _position = on ? 1 : 0;
            update();
            return;
        }
        _slide->setStartValue(_position);
        _slide->setEndValue(on ? 1.0 : 0.0);
        _slide->start();
    });
}

QColor ToggleSwitch::trackColor() const
{
    const AppColors& c = Theme::instance().colors();
    if (isChecked())
        return c.success;
    QColor off = c.textTertiary;
    off.setAlphaF(0.45);
    return off;
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRectF track = QRectF(rect()).adjusted(1, 2, -1, -2);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor());
    painter.drawRoundedRect(track, radius, radius);

    const qreal thumb = track.height() - 6;
    const qreal travel = track.width() - thumb - 6;
    const QRectF knob(track.left() + 3 + travel * _position, track.top() + 3, thumb, thumb);
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawEllipse(knob.translated(0, 0.8));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
}

}
