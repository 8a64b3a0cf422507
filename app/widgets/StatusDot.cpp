/*
 * Paints a status dot with its label and computes the size both need. setState() replaces the
 * whole state and asks for a new layout and a repaint. sizeHint() and paintEvent() share the same
 * constants and labelFont(), so a change to the geometry in one must be matched in the other.
 */
#include "widgets/StatusDot.h"

#include "theme/Theme.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace tw {

namespace {

constexpr qreal kDot = 7;
constexpr qreal kGap = 6;
// Room on the left for the glow, which reaches beyond the dot.
constexpr qreal kGlow = 4;

// Used for measuring and for drawing; two different fonts would clip the label or leave a gap.
QFont labelFont()
{
    return appFont(11.5, QFont::DemiBold);
}

}

StatusDot::StatusDot(bool on, bool warn, const QString& label, QWidget* parent)
    : QWidget(parent)
    , _on(on)
    , _warn(warn)
    , _label(label)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusDot::setState(bool on, bool warn, const QString& label)
{
    _on = on;
    _warn = warn;
    _label = label;
    // The size hint depends on the label, so the parent layout has to ask for it again.
    updateGeometry();
    update();
}

QColor StatusDot::color() const
{
    const AppColors& c = Theme::instance().colors();
    // On wins over warn when both are set.
    if (_on)
        return c.success;
    if (_warn)
        return QColor::fromRgba(kWarnOrangeRgb);
    return c.textTertiary;
}

QSize StatusDot::sizeHint() const
{
    const QFontMetricsF fm(labelFont());
    // The text starts at 4 + 7 + 6 = 17, the same x as in paintEvent().
    const qreal width = kGlow + kDot + kGap + fm.horizontalAdvance(_label);
    // At least 7 + 2 * 4 = 15 high, so the glow fits even with a small font.
    const qreal height = qMax(fm.height(), kDot + 2 * kGlow);
    // Rounded up, with one spare pixel, so fractional text widths are not cut off.
    return QSize(static_cast<int>(std::ceil(width)) + 1, static_cast<int>(std::ceil(height)));
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = color();
    const QPointF centre(kGlow + kDot / 2, height() / 2.0);
    if (_on) {
        QRadialGradient glow(centre, kDot / 2 + kGlow);
        QColor inner = colour;
        inner.setAlphaF(0.35);
        QColor outer = colour;
        outer.setAlphaF(0);
        // Places the inner colour at the dot's rim: 3.5 / 7.5, about 0.47 of the radius. From
        // there the glow fades to nothing at its edge.
        glow.setColorAt(kDot / 2 / (kDot / 2 + kGlow), inner);
        glow.setColorAt(1, outer);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, kDot / 2 + kGlow, kDot / 2 + kGlow);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, kDot / 2, kDot / 2);

    painter.setFont(labelFont());
    painter.setPen(colour);
    const QFontMetricsF fm(labelFont());
    const qreal x = kGlow + kDot + kGap;
    // drawText() takes the baseline, so the ascent is added to the top of the centred line.
    painter.drawText(QPointF(x, (height() - fm.height()) / 2 + fm.ascent()), _label);
}

}
