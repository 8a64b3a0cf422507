#pragma once

#include <QLayout>

#include <functional>
#include <vector>

namespace tw::assistant {

// A column of widgets at the full width, one under the other, for a long list of turns. A stand-in,
// a height without a widget, holds the place of a turn not built yet, so that a layout pass costs a
// sum of heights for those and real work only for the turns that are built, and a long list makes
// no widgets (each costs its making and styling). Heights by width are kept until the layout is
// invalidated.
class TurnColumn : public QLayout {
public:
    explicit TurnColumn(QWidget* parent = nullptr);
    ~TurnColumn() override;

    void insertWidget(int index, QWidget* widget);
    void insertStandIn(int index, int height);
    // Puts the widget, or a stand-in of that height, in place of the item at `index`; the widget
    // that stood there, if any, is left to the caller.
    void replaceWidget(int index, QWidget* widget);
    void replaceWithStandIn(int index, int height);
    // Where the item at `index` stands (or would stand) inside the parent, from the last pass; a
    // null rectangle for an item added since.
    QRect itemRect(int index) const;
    // Called after each layout pass, once the items stand where `itemRect` says.
    void setOnPlaced(std::function<void()> placed) { _placed = std::move(placed); }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;
    Qt::Orientations expandingDirections() const override { return Qt::Vertical; }

private:
    // The item heights at the width and the column's total height.
    int heights(int width, std::vector<int>* out) const;
    void insertItem(int index, QLayoutItem* item);
    void replaceItem(int index, QLayoutItem* item);

    std::vector<QLayoutItem*> _items;
    std::vector<QRect> _rects;
    std::function<void()> _placed;
    mutable int _cachedWidth = -1;
    mutable int _cachedHeight = 0;
};

}
