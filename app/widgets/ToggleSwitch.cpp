/*
 * Paints a checkable switch and animates its thumb on clicks. A click starts the slide, whose
 * values go into _position and trigger repaints; setChecked() from code goes through
 * checkStateSet(), which stops the slide and jumps. thumbPosition() brings both paths together for
 * painting. The track colour follows the checked state at once, without waiting for the thumb.
 */
#include "widgets/ToggleSwitch.h"

#include "theme/Theme.h"
#include "widgets/KeyboardFocus.h"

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
    // A click slides the thumb; nextCheckState() runs only for clicks, so code never animates.
    connect(this, &QAbstractButton::clicked, this, [this] {
        const bool on = isChecked();
        _slide->stop();
        // A slide nobody sees is skipped, and the thumb takes its end position directly.
        if (!isVisible()) {
            _position = on ? 1 : 0;
            update();
            return;
        }
        // Starts from where the thumb is now, so a click in mid-slide turns it round without a
        // jump. Qt does not call checkStateSet() for clicks, so _position still holds the old
        // place.
        _slide->setStartValue(_position);
        _slide->setEndValue(on ? 1.0 : 0.0);
        _slide->start();
    });
}

qreal ToggleSwitch::thumbPosition() const
{
    // A value set without signals (or while hidden) shows at once.
    if (_slide->state() != QAbstractAnimation::Running)
        return isChecked() ? 1.0 : 0.0;
    return _position;
}

void ToggleSwitch::checkStateSet()
{
    // Set from code, not by a click: no slide, the thumb jumps to the value.
    _slide->stop();
    _position = isChecked() ? 1.0 : 0.0;
    update();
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
    // Takes the 52 by 32 widget down to the 44 by 24 track.
    const QRectF track = QRectF(rect()).adjusted(4, 4, -4, -4);
    // The ring lies 3 outside the track, 50 by 30, and its radius grows by the same 3 to 15, so
    // the two curves stay parallel.
    if (hasKeyboardFocus(this))
        paintFocusRing(painter, track.adjusted(-3, -3, 3, 3), track.height() / 2 + 3);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor());
    painter.drawRoundedRect(track, radius, radius);

    const qreal thumb = track.height() - 6;
    // The thumb is 24 - 6 = 18 wide and travels 44 - 18 - 6 = 20, which leaves a gap of 3 at
    // either end.
    const qreal travel = track.width() - thumb - 6;
    const QRectF knob(track.left() + 3 + travel * thumbPosition(), track.top() + 3, thumb, thumb);
    // A faint shadow, drawn first and slightly lower so that it shows beneath the thumb.
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawEllipse(knob.translated(0, 0.8));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
}

}
