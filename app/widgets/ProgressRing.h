/*
 * A square spinner widget that owns the timer behind its rotation.
 */
#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace tw::report {

// An indeterminate progress ring.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    ProgressRing(int size, QColor color, qreal stroke = 3, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _color;
    qreal _stroke;
    // Degrees, from 0 to 352 in steps of 8.
    int _angle = 0;
    QTimer* _timer;
};

}
