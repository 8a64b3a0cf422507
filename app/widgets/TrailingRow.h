#pragma once

#include <QLayout>
#include <QList>

namespace tw {

// A main widget with a trailing one at its right, vertically centred; when the main widget would get
// less than its minimum width there, the trailing one goes below it instead, at the left edge. The
// main widget takes the rest of the width in both arrangements.
class TrailingRow : public QLayout {
public:
    TrailingRow(QWidget* main, QWidget* trailing, int spacing, QWidget* parent = nullptr);
    ~TrailingRow() override;

    // Whether the trailing widget is beside the main one at this width.
    bool sideBySide(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem* itemAt(int index) const override { return _items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    QLayoutItem* main() const { return _items.value(0); }
    QLayoutItem* trailing() const { return _items.value(1); }
    int mainHeight(int width) const;
    QMargins margins() const { return contentsMargins(); }

    QList<QLayoutItem*> _items;
};

}
