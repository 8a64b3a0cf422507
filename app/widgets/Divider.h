#pragma once

#include <QWidget>

namespace tw {

// A hairline in the border colour, one pixel of space, horizontal or vertical.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(Qt::Orientation orientation = Qt::Horizontal, int indent = 0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation _orientation;
    int _indent;
};

}
