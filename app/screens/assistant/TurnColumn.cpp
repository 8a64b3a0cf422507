#include "screens/assistant/TurnColumn.h"

#include <QWidget>

#include <utility>

namespace tw::assistant {

namespace {

// A fixed height in the column, placed but showing nothing.
class StandIn : public QLayoutItem {
public:
    explicit StandIn(int height)
        : _height(height)
    {
    }
    QSize sizeHint() const override { return QSize(0, _height); }
    QSize minimumSize() const override { return sizeHint(); }
    QSize maximumSize() const override { return QSize(QWIDGETSIZE_MAX, _height); }
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override { _rect = rect; }
    QRect geometry() const override { return _rect; }
    bool isEmpty() const override { return false; }

private:
    int _height;
    QRect _rect;
};

}

TurnColumn::TurnColumn(QWidget* parent)
    : QLayout(parent)
{
}

// Deleting an item leaves its widget alone; widgets belong to their parent widget.
TurnColumn::~TurnColumn()
{
    for (QLayoutItem* item : _items)
        delete item;
}

void TurnColumn::insertWidget(int index, QWidget* widget)
{
    addChildWidget(widget);
    insertItem(index, new QWidgetItemV2(widget));
}

void TurnColumn::insertStandIn(int index, int height)
{
    insertItem(index, new StandIn(height));
}

void TurnColumn::insertItem(int index, QLayoutItem* item)
{
    index = index < 0 || index > count() ? count() : index;
    _items.insert(_items.begin() + index, item);
    // The list of rectangles can be shorter than the items, as addItem adds none. An empty one is
    // put in so that later rectangles still match their items until the next placing.
    if (index <= int(_rects.size()))
        _rects.insert(_rects.begin() + index, QRect());
    invalidate();
}

// Only the old layout item is deleted. The widget it held stays a child of its parent, and the
// caller decides what becomes of it.
void TurnColumn::replaceWidget(int index, QWidget* widget)
{
    addChildWidget(widget);
    replaceItem(index, new QWidgetItemV2(widget));
}

void TurnColumn::replaceWithStandIn(int index, int height)
{
    replaceItem(index, new StandIn(height));
}

void TurnColumn::replaceItem(int index, QLayoutItem* item)
{
    if (index < 0 || index >= count()) {
        // The column owns the item from the call on, so one that finds no place is freed here.
        delete item;
        return;
    }
    delete std::exchange(_items[std::size_t(index)], item);
    invalidate();
}

void TurnColumn::addItem(QLayoutItem* item)
{
    _items.push_back(item);
    invalidate();
}

QLayoutItem* TurnColumn::itemAt(int index) const
{
    return index >= 0 && index < count() ? _items[std::size_t(index)] : nullptr;
}

// Ownership of the item passes to the caller, as QLayout requires.
QLayoutItem* TurnColumn::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = _items[std::size_t(index)];
    _items.erase(_items.begin() + index);
    if (index < int(_rects.size()))
        _rects.erase(_rects.begin() + index);
    invalidate();
    return item;
}

QRect TurnColumn::itemRect(int index) const
{
    return index >= 0 && index < int(_rects.size()) ? _rects[std::size_t(index)] : QRect();
}

void TurnColumn::invalidate()
{
    _cachedWidth = -1;
    QLayout::invalidate();
}

// Hidden items report 0 to keep `out` aligned with the items, but add neither height nor spacing.
// With margins of 10 above and below, spacing 8 and items of 40, hidden and 60, the total is 20 +
// 100 + 8 = 128.
int TurnColumn::heights(int width, std::vector<int>* out) const
{
    const QMargins m = contentsMargins();
    const int inner = std::max(0, width - m.left() - m.right());
    int total = m.top() + m.bottom();
    int placed = 0;
    if (out)
        out->reserve(_items.size());
    for (QLayoutItem* item : _items) {
        int h = 0;
        if (!item->isEmpty())
            h = item->hasHeightForWidth() ? item->heightForWidth(inner) : item->sizeHint().height();
        if (out)
            out->push_back(h);
        if (!item->isEmpty()) {
            total += h;
            ++placed;
        }
    }
    return total + std::max(0, placed - 1) * spacing();
}

int TurnColumn::heightForWidth(int width) const
{
    if (_cachedWidth != width) {
        _cachedHeight = heights(width, nullptr);
        _cachedWidth = width;
    }
    return _cachedHeight;
}

QSize TurnColumn::sizeHint() const
{
    // Before the first placing there is no width to measure with, so 480 is assumed.
    const int width = geometry().width() > 0 ? geometry().width() : 480;
    return QSize(width, heightForWidth(width));
}

QSize TurnColumn::minimumSize() const
{
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right() + 120, m.top() + m.bottom());
}

void TurnColumn::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    std::vector<int> h;
    heights(rect.width(), &h);
    const QMargins m = contentsMargins();
    const int left = rect.left() + m.left();
    const int width = std::max(0, rect.width() - m.left() - m.right());
    int y = rect.top() + m.top();
    _rects.assign(_items.size(), QRect());
    for (std::size_t i = 0; i < _items.size(); ++i) {
        // A hidden item gets a rectangle of height 0 at the place where the next item starts,
        // since y moves on only for the others.
        const QRect at(left, y, width, h[i]);
        _rects[i] = at;
        if (!_items[i]->isEmpty()) {
            _items[i]->setGeometry(at);
            y += h[i] + spacing();
        }
    }
    // Called last, so that itemRect() already gives the new places inside the callback.
    if (_placed)
        _placed();
}

}
