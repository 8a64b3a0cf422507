#pragma once

#include <QWidget>

namespace tw::report {

// A strip at one edge of a sideways-scrolling row that fades the row into the background, showing
// that more of it lies beyond that edge. It lets the pointer through.
class EdgeFade : public QWidget {
    Q_OBJECT
public:
    EdgeFade(Qt::Edge edge, QWidget* parent);

    static constexpr int kWidth = 28;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Edge _edge;
};

}
