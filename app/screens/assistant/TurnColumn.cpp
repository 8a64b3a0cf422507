#include "screens/assistant/TurnColumn.h"

#include <QWidget>

namespace tw::assistant {

namespace {

// A widget hidden on purpose stands in for a turn not built yet.
bool standsIn(const QLayoutItem* item)
{
    const QWidget* widget = item->widget();
    return widget && widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

}

TurnColumn::TurnColumn(QWidget* parent)
    : QLayout(parent)
{
}

TurnColumn::~TurnColumn()
{
    for (QLayoutItem* item : _items)
        delete item;
}

void TurnColumn::insertWidget(int index, QWidget* widget)
{
    addChildWidget(widget);
    index = index < 0 || index > count() ? count() : index;
    _items.insert(_items.begin() + index, new QWidgetItemV2(widget));
    if (index <= int(_rects.size()))
        _rects.insert(_rects.begin() + index, QRect());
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
        const bool standIn = standsIn(item);
        if (standIn)
            h = item->widget()->sizeHint().height();
        else if (!item->isEmpty())
            h = item->hasHeightForWidth() ? item->heightForWidth(inner) : item->sizeHint().height();
        if (out)
            out->push_back(h);
        if (standIn || !item->isEmpty()) {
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
        const QRect at(left, y, width, h[i]);
        _rects[i] = at;
        if (standsIn(_items[i]))
            y += h[i] + spacing();
        else if (!_items[i]->isEmpty()) {
            _items[i]->setGeometry(at);
            y += h[i] + spacing();
        }
    }
}

}
