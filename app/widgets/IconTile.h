#pragma once

#include "records/Category.h"

#include <QColor>
#include <QWidget>

namespace tw {

// A rounded square with a vertical gradient from a lighter tint of its colour to the colour, holding
// a white icon at a little over half its size.
class IconTile : public QWidget {
    Q_OBJECT
public:
    IconTile(const QString& icon, const QColor& color, int size, QWidget* parent = nullptr);

    const QString& icon() const { return _icon; }
    const QColor& color() const { return _color; }

    QSize sizeHint() const override { return QSize(_size, _size); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _icon;
    QColor _color;
    int _size;
};

// The icon and colour of a category.
struct CategoryStyle {
    QString icon;
    QColor color;
};
CategoryStyle categoryStyle(Category category);

class CategoryTile : public IconTile {
    Q_OBJECT
public:
    CategoryTile(Category category, int size, QWidget* parent = nullptr);
};

}
