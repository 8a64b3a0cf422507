/*
 * Builds a column with one button per row of the category table and shows on each the category's
 * tile, label and record count. A click only emits the chosen category; the highlight moves when
 * the owner calls the rail's setState, which hands each button its count by position. The counts
 * must therefore follow the order of the category table. Buttons keep their texts from the last
 * setState, and painting places them with the same static layout function that others can call
 * without a widget.
 */
#include "screens/report/ReportRail.h"

#include "theme/Theme.h"
#include "report/ReportScreenState.h"
#include "screens/report/ReportPaint.h"
#include "screens/report/ReportTexts.h"
#include "widgets/Formatters.h"
#include "widgets/KeyboardFocus.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tw::report {

RailItem::RailItem(Category category, QWidget* parent)
    : QAbstractButton(parent)
    , _category(category)
{
    setObjectName(QStringLiteral("rail_") + categoryKey(category));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Tab can reach the item, while a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

QSize RailItem::sizeHint() const
{
    return QSize(_compact ? ReportRail::kCompact : ReportRail::kWide, 42);
}

void RailItem::setState(qint64 count, bool current, bool compact)
{
    const QString label = categoryLabel(_category);
    const QString countText = fmtCount(count);
    // The texts are compared as well as the values, so a changed wording or number format repaints
    // even when the count is the same.
    if (count == _count && current == _current && compact == _compact && label == _label && countText == _countText)
        return;  // a refresh that changes nothing here paints nothing here
    _count = count;
    _current = current;
    _compact = compact;
    _label = label;
    _countText = countText;
    // A category without records cannot be clicked or reached by Tab.
    setEnabled(count > 0);
    // The compact item paints no text, so the tooltip carries the label and count there; the wide
    // item gets none.
    setToolTip(compact ? label + QStringLiteral(" · ") + countText : QString());
    setAccessibleName(label);
    // The size hint depends on the compact flag, so the parent layout has to ask for it again.
    updateGeometry();
    update();
}

void RailItem::enterEvent(QEnterEvent* event)
{
    _hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RailItem::leaveEvent(QEvent* event)
{
    _hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// In a wide item the box runs from 8 to 200, the tile from 16 to 42, and the text from 52 to 192.
// A label 100 wide with a count 34 wide fills that exactly (52 + 100 + 6 + 34 = 192); a count of
// 35 goes below the label.
RailItem::Layout RailItem::layout(const QRectF& box, const QString& label, const QString& count, bool current)
{
    Layout l;
    const qreal tile = 26;
    l.tile = QRectF(box.left() + 8, box.center().y() - tile / 2, tile, tile);
    const QFontMetricsF labelMetrics(labelFont(current));
    const QFontMetricsF countMetrics(countFont());
    const qreal left = l.tile.right() + 10;
    const qreal right = box.right() - 8;
    // Widths are rounded up so that a label that fits is not elided over a fraction of a pixel.
    const qreal lw = std::ceil(labelMetrics.horizontalAdvance(label));
    const qreal cw = std::ceil(countMetrics.horizontalAdvance(count));
    if (left + lw + 6 + cw <= right) {
        l.count = QRectF(right - cw, box.top(), cw, box.height());
        l.label = QRectF(left, box.top(), l.count.left() - 6 - left, box.height());
    } else {
        // A long label keeps the line to itself; the count goes below it.
        const qreal lh = labelMetrics.height();
        const qreal ch = countMetrics.height();
        // The two lines are centred in the box as one block.
        const qreal top = box.center().y() - (lh + ch) / 2;
        l.label = QRectF(left, top, right - left, lh);
        l.count = QRectF(left, top + lh, right - left, ch);
        l.stacked = true;
    }
    // On one line the label has at least its own width, so this shortens it only when stacked and
    // still too wide.
    l.labelText = labelMetrics.elidedText(label, Qt::ElideRight, l.label.width());
    return l;
}

QFont RailItem::labelFont(bool current)
{
    return appFont(13.5, current ? QFont::DemiBold : QFont::Medium);
}

QFont RailItem::countFont()
{
    return appFont(12);
}

QRectF RailItem::box() const
{
    return QRectF(rect()).adjusted(8, 2, -8, -2);
}

void RailItem::paintEvent(QPaintEvent*)
{
    const AppColors& c = Theme::instance().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The opacity stays in force for all that follows, so tile and texts fade together.
    if (_count <= 0)
        p.setOpacity(0.45);
    const QRectF box = this->box();
    // Being current wins over hovering, and an empty category gets no hover fill.
    if (_current || (_hover && _count > 0)) {
        p.setPen(Qt::NoPen);
        p.setBrush(_current ? c.accentSoft : c.hover);
        p.drawRoundedRect(box, 10, 10);
    }
    if (hasKeyboardFocus(this))
        paintFocusRing(p, box, 10);
    const qreal tile = 26;
    if (_compact) {
        // Compact shows just the tile, centred: in an item 62 wide the box spans 8 to 54 and the
        // tile 18 to 44.
        paintCategoryTile(p, QRectF(box.center().x() - tile / 2, box.center().y() - tile / 2, tile, tile), _category);
        return;
    }
    const Layout l = layout(box, _label, _countText, _current);
    paintCategoryTile(p, l.tile, _category);
    p.setFont(countFont());
    p.setPen(_current ? c.accent : c.textTertiary);
    p.drawText(l.count, (l.stacked ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter | Qt::TextSingleLine,
               _countText);
    p.setFont(labelFont(_current));
    p.setPen(c.textPrimary);
    p.drawText(l.label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, l.labelText);
}

ReportRail::ReportRail(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reportRail"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(2);
    for (const CategoryTraits& traits : categoryTable()) {
        const Category category = traits.category;
        auto* item = new RailItem(category, this);
        connect(item, &RailItem::clicked, this, [this, category] { emit chosen(category); });
        column->addWidget(item);
        _items.push_back(item);
    }
    // The stretch takes the spare height, which keeps the items together at the top.
    column->addStretch(1);
    setFixedWidth(kWide);
}

void ReportRail::setState(const std::vector<qint64>& counts, Category current, bool compact)
{
    _compact = compact;
    setFixedWidth(compact ? kCompact : kWide);
    // A category beyond the end of the counts is given 0 and so is disabled.
    for (size_t i = 0; i < _items.size(); ++i)
        _items[i]->setState(i < counts.size() ? counts[i] : 0, _items[i]->category() == current, compact);
}

// Returns null for a category that has no item, so callers have to check.
RailItem* ReportRail::item(Category category) const
{
    for (RailItem* item : _items)
        if (item->category() == category)
            return item;
    return nullptr;
}

}
