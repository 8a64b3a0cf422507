/*
 * Places items from left to right and starts a new line when the next one would not fit. arrange()
 * does both the measuring and the placing, so the height promised for a width matches the geometry
 * set later. The items belong to the layout and are deleted with it.
 */
#include "widgets/FlowRow.h"

#include <QWidget>

namespace tw {

FlowRow::FlowRow(int spacing, QWidget* parent)
    : QLayout(parent)
    , _gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowRow::~FlowRow()
{
    // The base class does not know the list, so the items are freed here; deleting an item leaves
    // its widget alone.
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

QSize FlowRow::minimumSize() const
{
    // The widest and the tallest item decide, since each may end up alone on a line.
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
    int y = area.y();
    // One line at a time, its items centred on the line's height.
    QList<QLayoutItem*> line;
    int width = 0, height = 0;
    // Closes the current line: places its items if asked, moves y below it and starts an empty
    // one. With a line height of 30, an item 20 high sits 5 lower than the line's top.
    auto flush = [&] {
        int x = area.x();
        for (QLayoutItem* item : line) {
            const QSize hint = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(QPoint(x, y + (height - hint.height()) / 2), hint));
            x += hint.width() + _gap;
        }
        if (!line.isEmpty())
            y += height + _gap;
        line.clear();
        width = height = 0;
    };
    for (QLayoutItem* item : _items) {
        // isHidden() is true only for widgets hidden explicitly, so children of a window not yet
        // shown still count.
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize hint = item->sizeHint();
        // An item wider than the area still gets a line, since an empty line is never flushed for
        // it.
        if (!line.isEmpty() && width + _gap + hint.width() > area.width())
            flush();
        width += (line.isEmpty() ? 0 : _gap) + hint.width();
        height = std::max(height, hint.height());
        line.append(item);
    }
    flush();
    // Takes off the gap after the last line. Items of 50x20 and 60x30 with a gap of 8 in a width
    // of 100 need two lines: y ends at 66 and 58 is used.
    const int used = y > area.y() ? y - _gap - area.y() : 0;
    const QMargins m = contentsMargins();
    return used + m.top() + m.bottom();
}

}
