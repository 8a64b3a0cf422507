/*
 * Lets the combo box paint itself, then draws an arrow glyph over its right edge.
 */
#include "widgets/FieldComboBox.h"

#include "theme/Theme.h"
#include "widgets/IconFont.h"

#include <QPainter>

namespace tw {

FieldComboBox::FieldComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setProperty("field", true);
    setCursor(Qt::PointingHandCursor);
}

void FieldComboBox::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    const AppColors& c = Theme::instance().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(iconFont(20));
    p.setPen(isEnabled() ? c.textSecondary : c.textTertiary);
    // The text is a glyph name that the icon font draws as one picture. In a field 200 wide its
    // box runs from 168 to 194.
    p.drawText(QRectF(width() - kArrowRoom, 0, kArrowRoom - 6, height()), Qt::AlignCenter,
               QStringLiteral("expand_more"));
}

}
