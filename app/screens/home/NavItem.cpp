/*
 * Paints one sidebar entry by hand and works out how tall it must be for its label to fit.
 * `labelRight` gives the room beside the badge, `wrap` breaks the label into it, and both the
 * height and the painting build on these two. The setters ask for a new layout only when the
 * height can change; selection and hover just repaint.
 */
#include "screens/home/NavItem.h"

#include "theme/Theme.h"
#include "widgets/IconFont.h"
#include "widgets/KeyboardFocus.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tw {

NavItem::NavItem(const QString& icon, Page page, QWidget* parent)
    : QAbstractButton(parent)
    , _icon(icon)
    , _page(page)
{
    setCursor(Qt::PointingHandCursor);
    // The entry is reached with the Tab key, and a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setObjectName(QStringLiteral("nav-") + pageName(page));
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void NavItem::setLabel(const QString& label)
{
    if (label == text())
        return;
    setText(label);
    // Another label may wrap onto more or fewer lines, so the layout has to ask for the height
    // again.
    updateGeometry();
    update();
}

void NavItem::setBadge(const QString& badge)
{
    if (badge == _badge)
        return;
    _badge = badge;
    // The badge takes its width from the label, so a longer one can add a line and with it height.
    updateGeometry();
    update();
}

void NavItem::setSelected(bool selected)
{
    if (selected == _selected)
        return;
    _selected = selected;
    // A repaint is enough, because `heightForWidth` gives the same height for both weights.
    update();
}

namespace {

constexpr qreal kLabelLeft = 44;
constexpr int kHeight = 38;
constexpr int kLinePadding = 8;

QFont badgeFont()
{
    return appFont(11.5, QFont::DemiBold);
}

}

QFont NavItem::labelFont(bool selected) const
{
    return appFont(13.5, selected ? QFont::DemiBold : QFont::Normal);
}

// Where the label must end. At width 220 with a badge text 10 wide: 208 - (10 + 14) - 8 = 176.
// `paintEvent` computes the same edge while it places the badge, so the numbers in both must
// change together.
qreal NavItem::labelRight(int width) const
{
    const qreal right = width - 12;
    if (_badge.isEmpty())
        return right;
    return right - (QFontMetricsF(badgeFont()).horizontalAdvance(_badge) + 14) - 8;
}

QStringList NavItem::wrap(const QFont& font, qreal width) const
{
    QStringList lines;
    QTextLayout layout(text(), font);
    QTextOption option;
    // Breaks between words where it can, and inside a word that is wider than the line, so that no
    // text is lost.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // In a very narrow entry the room can be zero or negative; one pixel is the least a line
        // gets.
        line.setLineWidth(qMax<qreal>(1, width));
        lines << text().mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QStringList NavItem::labelLines() const
{
    return wrap(labelFont(_selected), labelRight(width()) - kLabelLeft);
}

int NavItem::heightForWidth(int width) const
{
    // Measured in the selected weight, so that choosing the entry never changes its height.
    const qsizetype lines = qMax<qsizetype>(1, wrap(labelFont(true), labelRight(width) - kLabelLeft).size());
    // Two lines with a spacing of 18 give 36 + 16 = 52. One line gives 34 and is raised to 38.
    return qMax(kHeight, int(std::ceil(lines * QFontMetricsF(labelFont(true)).lineSpacing())) + 2 * kLinePadding);
}

QSize NavItem::sizeHint() const
{
    return QSize(220, heightForWidth(220));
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
        // When the pointer is over the selected entry, the selected colour wins.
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
        // The 14 leaves 7 on each side of the text. With a text 10 wide in an entry 220 wide the
        // badge runs from 184 to 208, and the label ends at 176.
        const qreal w = QFontMetricsF(badgeFont()).horizontalAdvance(_badge) + 14;
        const QRectF pill(right - w, (height() - 20) / 2.0, w, 20);
        p.setPen(Qt::NoPen);
        // The selected entry is itself painted in the panel colour, so its badge needs another one
        // to stand out.
        p.setBrush(_selected ? c.field : c.panel);
        p.drawRoundedRect(pill, 10, 10);
        p.setFont(badgeFont());
        p.setPen(c.textSecondary);
        p.drawText(pill, Qt::AlignCenter, _badge);
        right = pill.left() - 8;
    }
    p.setFont(labelFont(_selected));
    p.setPen(_selected ? c.textPrimary : c.textSecondary);
    const QStringList lines = labelLines();
    const qreal step = QFontMetricsF(p.font()).lineSpacing();
    // Centres the lines as one block: two lines of 18 in a height of 52 start at 8.
    const QRectF label(kLabelLeft, (height() - lines.size() * step) / 2, qMax<qreal>(0, right - kLabelLeft),
                       lines.size() * step);
    // No word wrap flag is given, so the text breaks only where `wrap` broke it.
    p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, lines.join(QLatin1Char('\n')));
}

}
