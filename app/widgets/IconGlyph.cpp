/*
 * Paints a single icon-font glyph centred in a fixed square that lets mouse events through to what
 * lies beneath.
 */
#include "widgets/IconGlyph.h"

#include "widgets/IconFont.h"

#include <QPainter>

namespace tw {

IconGlyph::IconGlyph(const QString& name, int size, ColorRef color, QWidget* parent)
    : QWidget(parent)
    , _name(name)
    , _size(size)
    , _color(color)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconGlyph::setName(const QString& name)
{
    _name = name;
    update();
}

void IconGlyph::setColor(ColorRef color)
{
    _color = color;
    update();
}

void IconGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFont(_size));
    // Resolved at each paint instead of being stored as a finished colour, so a repaint shows what
    // the reference yields then.
    painter.setPen(_color.resolve());
    painter.drawText(rect(), Qt::AlignCenter, _name);
}

}
