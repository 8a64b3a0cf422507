/*
 * Declares a wrapping layout whose height depends on its width. Qt asks heightForWidth() first and
 * calls setGeometry() with the final rectangle; both run the same arrangement, one without moving
 * anything.
 */
#pragma once

#include <QLayout>
#include <QList>

namespace tw {

// Widgets side by side, wrapping to a new line when the width runs out.
class FlowRow : public QLayout {
public:
    explicit FlowRow(int spacing, QWidget* parent = nullptr);
    ~FlowRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(_items.size()); }
    // Gives null past the end, which is how Qt's layout code detects the last item.
    QLayoutItem* itemAt(int index) const override { return _items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // The zero height does no harm, since arrange() reads only the position and the width.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> _items;
    int _gap;
};

}
