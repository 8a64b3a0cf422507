/*
 * Lays items out from left to right at their preferred size and starts a new line when the next
 * one does not fit. One routine does both the placing and the measuring, so the height it reports
 * matches the arrangement. The layout owns its items and deletes them at the end.
 */
#include "screens/assistant/FlowRow.h"

#include <QWidget>

namespace tw::assistant {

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

QSize FlowRow::minimumSize() const
{
    // Items can each stand on a line of their own, so the minimum is the largest item's, not the
    // sum.
    QSize size;
    for (const QLayoutItem* item : _items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowRow::arrange(const QRect& rect, bool apply) const
{
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem* item : _items) {
        const QSize hint = item->sizeHint();
        // QRect::right() is one less than x + width, hence the + 1. In a width of 100 with a gap
        // of 8, items of 40, 40 and 30 start at 0, 48 and 96; the third would end at 126, so it
        // wraps. The first item of a line is never wrapped, even when it is too wide, which avoids
        // an empty line.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + _gap;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + _gap;
        lineHeight = qMax(lineHeight, hint.height());
    }
    // The height counts from the top of the rectangle and has no gap after the last line.
    return y + lineHeight - rect.y();
}

}
