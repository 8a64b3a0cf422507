/*
 * Sets an elided label beside a wrapping, selectable value that takes the spare width, and draws a
 * hairline along the bottom of a row not flagged as last.
 */
#include "widgets/KeyValueRow.h"

#include "widgets/ElidedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace tw {

KeyValueRow::KeyValueRow(const QString& label, const QString& value, bool last, QWidget* parent)
    : QWidget(parent)
    , _label(new ElidedLabel(label))
    , _value(new QLabel(value))
    , _last(last)
{
    _label->setTextFont(appFont(13));
    _label->setColor(&AppColors::textSecondary);

    // Plain text keeps markup in a value from being interpreted, so it is shown as written.
    _value->setTextFormat(Qt::PlainText);
    _value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _value->setWordWrap(true);
    _value->setFont(appFont(13, QFont::DemiBold));
    _value->setProperty("tone", QStringLiteral("primary"));
    _value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(16);
    row->addWidget(_label, 0, Qt::AlignVCenter);
    row->addWidget(_value, 1);
}

void KeyValueRow::paintEvent(QPaintEvent*)
{
    if (_last)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::instance().colors().border, 0.5));
    // Half the pen width above the bottom edge, so the whole stroke lies inside the widget: at
    // height 40 it covers 39.5 to 40.
    const qreal y = height() - 0.25;
    painter.drawLine(QPointF(0, y), QPointF(width(), y));
}

}
