/*
 * Lays out two widgets beside each other or stacked, depending on the width. sideBySide() makes
 * that choice for both heightForWidth() and setGeometry(), so the height asked for matches the
 * arrangement applied. The role of an item is its place in the list: the first is the main one,
 * the second the trailing one. Empty items, such as hidden widgets, take no room and no spacing.
 */
#include "widgets/TrailingRow.h"

#include <QWidget>

#include <algorithm>

namespace tw {

TrailingRow::TrailingRow(QWidget* mainWidget, QWidget* trailingWidget, int spacing, QWidget* parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
    // The order matters: addWidget() ends in addItem(), which appends, and the index gives the
    // role.
    addWidget(mainWidget);
    addWidget(trailingWidget);
}

TrailingRow::~TrailingRow()
{
    // A layout owns its items but not the widgets in them; takeAt() returns null once the list is
    // empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TrailingRow::addItem(QLayoutItem* item)
{
    _items.append(item);
}

QLayoutItem* TrailingRow::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

bool TrailingRow::sideBySide(int width) const
{
    if (!main() || !trailing() || trailing()->isEmpty())
        return true;
    const int inner = width - margins().left() - margins().right();
    // At width 300 without margins, spacing 8 and a trailing hint of 80, the main item would get
    // 212; it stays beside if its minimum is 212 or less.
    return inner - spacing() - trailing()->sizeHint().width() >= main()->minimumSize().width();
}

int TrailingRow::mainHeight(int width) const
{
    if (!main() || main()->isEmpty())
        return 0;
    // Wrapping content gets taller as it narrows, so its height must be asked for the width it
    // will really have.
    return main()->hasHeightForWidth() ? main()->heightForWidth(width) : main()->sizeHint().height();
}

int TrailingRow::heightForWidth(int width) const
{
    const int inner = width - margins().left() - margins().right();
    const int trailingHeight = trailing() && !trailing()->isEmpty() ? trailing()->sizeHint().height() : 0;
    int height;
    if (sideBySide(width)) {
        // Without a trailing item the spacing goes too, and the main item gets the full inner
        // width.
        const int trailingWidth = trailingHeight ? trailing()->sizeHint().width() + spacing() : 0;
        height = std::max(mainHeight(inner - trailingWidth), trailingHeight);
    } else {
        height = mainHeight(inner) + spacing() + trailingHeight;
    }
    return height + margins().top() + margins().bottom();
}

QSize TrailingRow::minimumSize() const
{
    int width = 0;
    // The widest single item is enough, because the two can be stacked; the height is then the one
    // needed at that width.
    for (QLayoutItem* item : _items)
        if (!item->isEmpty())
            width = std::max(width, item->minimumSize().width());
    const int w = width + margins().left() + margins().right();
    return QSize(w, heightForWidth(w));
}

QSize TrailingRow::sizeHint() const
{
    int width = 0, height = 0;
    for (QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        // The hint describes the side-by-side form; spacing is added once an earlier item has
        // given some width.
        width += (width ? spacing() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    return QSize(width + margins().left() + margins().right(), height + margins().top() + margins().bottom());
}

void TrailingRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(margins());
    if (!main())
        return;
    const bool hasTrailing = trailing() && !trailing()->isEmpty();
    if (!hasTrailing) {
        main()->setGeometry(area);
        return;
    }
    const QSize hint = trailing()->sizeHint();
    // Takes the full width, not the area's, because sideBySide() subtracts the margins itself.
    if (sideBySide(rect.width())) {
        const int mainWidth = area.width() - spacing() - hint.width();
        // Capped to the area, so centring cannot give a negative offset.
        const int mainH = std::min(mainHeight(mainWidth), area.height());
        main()->setGeometry(QRect(area.left(), area.top() + (area.height() - mainH) / 2, mainWidth, mainH));
        const int h = std::min(hint.height(), area.height());
        // QRect::right() is left + width - 1, hence the + 1: an area from 0 with width 300 and a
        // hint of 80 puts the item at 220.
        trailing()->setGeometry(
            QRect(area.right() + 1 - hint.width(), area.top() + (area.height() - h) / 2, hint.width(), h));
    } else {
        // Stacked, the main item takes the height it needs at full width, and the trailing one
        // follows below at no more than the area's width.
        const int mainH = mainHeight(area.width());
        main()->setGeometry(QRect(area.left(), area.top(), area.width(), mainH));
        trailing()->setGeometry(
            QRect(area.left(), area.top() + mainH + spacing(), std::min(hint.width(), area.width()), hint.height()));
    }
}

}
