/*
 * Keeps a fixed square showing the current name through paintAvatar, and asks for a repaint only
 * when the name really changes.
 */
#include "screens/report/Avatar.h"

#include "screens/report/ReportPaint.h"

#include <QPainter>

namespace tw::report {

Avatar::Avatar(int size, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
}

void Avatar::setName(const QString& name)
{
    if (name == _name)
        return;
    _name = name;
    update();
}

void Avatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintAvatar(p, QRectF(rect()), _name);
}

}
