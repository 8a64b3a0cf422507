/*
 * Paints a horizontal bar whose value is stored as given and limited only when drawn, through
 * shownFraction().
 */
#include "widgets/Meter.h"

#include "theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tw {

Meter::Meter(qreal value, std::optional<QColor> color, int height, QWidget* parent)
    : QWidget(parent)
    , _value(value)
    , _color(std::move(color))
    , _height(height)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Meter::setValue(qreal value)
{
    _value = value;
    update();
}

void Meter::setColor(std::optional<QColor> color)
{
    _color = std::move(color);
    update();
}

qreal Meter::shownFraction() const
{
    // std::clamp would pass NaN through, since comparisons with it are false; such a value counts
    // as empty.
    if (std::isnan(_value))
        return 0;
    return std::clamp<qreal>(_value, 0, 1);
}

void Meter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    // Capped at half the track's height, which gives fully round ends: at height 6 the radius is
    // 3.
    const qreal radius = qMin<qreal>(_height, track.height() / 2);
    QPainterPath clip;
    clip.addRoundedRect(track, radius, radius);
    // The clip rounds both the track and the fill; a partial fill keeps a straight right edge
    // until it reaches the track's curve.
    painter.setClipPath(clip);
    painter.fillRect(track, Theme::instance().colors().field);
    const qreal fill = shownFraction();
    if (fill > 0)
        painter.fillRect(QRectF(0, 0, track.width() * fill, track.height()),
                         _color.value_or(Theme::instance().colors().accent));
}

}
