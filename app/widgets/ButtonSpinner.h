#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QVariantAnimation;

namespace tw {

// While work runs, a turning arc stands in a button's icon and the button keeps its colours
// though disabled (the property working); afterwards the button gets its own icon back.
class ButtonSpinner : public QObject {
    Q_OBJECT
public:
    explicit ButtonSpinner(QAbstractButton* button, int px = 16);

    // The arc is drawn in the colour given; the icon in use is kept to be given back.
    void setSpinning(bool spinning, const QColor& colour = Qt::white);
    bool isSpinning() const { return _spinning; }
    // The turn of the arc, in degrees.
    qreal angle() const { return _angle; }

    static constexpr int kTurnMs = 900;

private:
    void draw();

    QPointer<QAbstractButton> _button;
    int _px;
    QVariantAnimation* _turn;
    QIcon _rest;
    QColor _colour;
    qreal _angle = 0;
    bool _spinning = false;
};

// A spinner's frame: three quarters of a ring turned by `angle` degrees, at the device pixel ratio.
QPixmap spinnerFrame(int px, qreal angle, const QColor& colour, qreal devicePixelRatio);

}
