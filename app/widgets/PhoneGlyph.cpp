/*
 * Draws a phone front whose measures all derive from one height. PhoneShape turns that height into
 * rectangles and corner radii, and PhoneGlyph paints them from back to front in colours chosen by
 * the active flag.
 */
#include "widgets/PhoneGlyph.h"

#include "theme/Theme.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace tw {

PhoneShape::PhoneShape(qreal h, QPointF topLeft)
{
    // For a height of 100 the body is 52 by 100, the inset 4.5, the screen 43 by 91 and the notch
    // 17.68 by 6.
    body = QRectF(topLeft, QSizeF(0.52 * h, h));
    bodyRadius = 0.17 * h;
    const qreal inset = 0.045 * h;
    screen = body.adjusted(inset, inset, -inset, -inset);
    screenRadius = 0.13 * h;
    const qreal notchWidth = 0.34 * 0.52 * h;
    const qreal notchHeight = 0.06 * h;
    notch = QRectF(screen.center().x() - notchWidth / 2, screen.top() + 0.05 * h, notchWidth, notchHeight);
}

PhoneGlyph::PhoneGlyph(int height, bool active, QWidget* parent)
    : QWidget(parent)
    , _height(height)
    , _active(active)
{
    setFixedSize(sizeHint());
}

void PhoneGlyph::setActive(bool active)
{
    _active = active;
    update();
}

QSize PhoneGlyph::sizeHint() const
{
    // Rounded up so the body isn't cut: a height of 30 needs 15.6 and gets 16, and paintEvent()
    // splits the spare 0.4 between both sides.
    return QSize(static_cast<int>(std::ceil(0.52 * _height)), _height);
}

void PhoneGlyph::paintEvent(QPaintEvent*)
{
    const AppColors& c = Theme::instance().colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PhoneShape shape(_height, QPointF((width() - 0.52 * _height) / 2, 0));
    const QColor bodyColour = _active ? c.textPrimary : c.textTertiary;

    painter.setPen(Qt::NoPen);
    painter.setBrush(bodyColour);
    painter.drawRoundedRect(shape.body, shape.bodyRadius, shape.bodyRadius);

    if (_active) {
        QLinearGradient gradient(shape.screen.topLeft(), shape.screen.bottomLeft());
        gradient.setColorAt(0, QColor::fromRgba(kPhoneTopRgb));
        gradient.setColorAt(1, QColor::fromRgba(kPhoneBottomRgb));
        painter.setBrush(gradient);
    } else {
        painter.setBrush(c.field);
    }
    painter.drawRoundedRect(shape.screen, shape.screenRadius, shape.screenRadius);

    // Drawn over the screen in the body's colour, so the notch reads as part of the body.
    painter.setBrush(bodyColour);
    painter.drawRoundedRect(shape.notch, shape.notch.height() / 2, shape.notch.height() / 2);
}

}
