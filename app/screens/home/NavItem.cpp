#include "screens/home/NavItem.h"

#include "theme/Theme.h"
#include "widgets/IconFont.h"
#include "widgets/KeyboardFocus.h"

#include <QPainter>

namespace tw {

NavItem::NavItem(const QString& icon, Page page, QWidget* parent)
    : QAbstractButton(parent)
    , _icon(icon)
    , _page(page)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setObjectName(QStringLiteral("nav-") + pageName(page));
}

void NavItem::setLabel(const QString& label)
{
    if (label == text())
        return;
    setText(label);
    update();
}

void NavItem::setBadge(const QString& badge)
{
    if (badge == _badge)
        return;
    _badge = badge;
    update();
}

void NavItem::setSelected(bool selected)
{
    if (selected == _selected)
        return;
    _selected = selected;
    update();
}

QSize NavItem::sizeHint() const
{
    return QSize(220, 38);
}

void NavItem::enterEvent(QEnterEvent* event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavItem::leaveEvent(QEvent* event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void NavItem::paintEvent(QPaintEvent*)
{
    const AppColors& c = Theme::instance().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (_selected || _hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(_selected ? c.panel : c.hover);
        p.drawRoundedRect(box, 9, 9);
    }
    if (hasKeyboardFocus(this))
        paintFocusRing(p, box, 9);
    const QColor tone = _selected ? c.accent : c.textSecondary;
    p.setFont(iconFont(19));
    p.setPen(tone);
    p.drawText(QRectF(12, 0, 22, height()), Qt::AlignCenter, _icon);

    qreal right = width() - 12;
    if (!_badge.isEmpty()) {
        const QFont badgeFont = appFont(11.5, QFont::DemiBold);
        const qreal w = QFontMetricsF(badgeFont).horizontalAdvance(_badge) + 14;
        const QRectF pill(right - w, (height() - 20) / 2.0, w, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(_selected ? c.field : c.panel);
        p.drawRoundedRect(pill, 10, 10);
        p.setFont(badgeFont);
        p.setPen(c.textSecondary);
        p.drawText(pill, Qt::AlignCenter, _badge);
        right = pill.left() - 8;
    }
    p.setFont(appFont(13.5, _selected ? QFont::DemiBold : QFont::Normal));
    p.setPen(_selected ? c.textPrimary : c.textSecondary);
    const QRectF label(44, 0, qMax<qreal>(0, right - 44), height());
    p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(p.font()).elidedText(text(), Qt::ElideRight, label.width()));
}

}
