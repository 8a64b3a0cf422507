/*
 * Places items left to right at their size hints and starts a new line when the next would cross
 * the right edge. setGeometry runs arrange to move them; with `apply` false the same walk only
 * measures the height.
 */
#include "screens/photos/FlowRow.h"

#include <QWidget>

namespace tw::photos {

FlowRow::FlowRow(int spacing, QWidget* parent)
    : QLayout(parent)
    , _gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowRow::~FlowRow()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowRow::addItem(QLayoutItem* item)
{
    _items.append(item);
}

QLayoutItem* FlowRow::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

// Items can wrap, so the widest and the tallest single item decide: 80x20 and 50x30 give 80x30,
// plus margins.
QSize FlowRow::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowRow::sizeHint() const
{
    return minimumSize();
}

void FlowRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowRow::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int line = 0;
    for (QLayoutItem* item : _items) {
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize hint = item->sizeHint();
        // right() is one short of the edge: in an area 100 wide, an item 40 wide at 60 ends at 100
        // and still fits. The first test keeps an overwide item from leaving an empty line above
        // it.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += line + _gap;
            line = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + _gap;
        line = std::max(line, hint.height());
    }
    const QMargins m = contentsMargins();
    return y + line - rect.y() + m.bottom();
}

}
