#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace tw {

// An on/off switch: a white thumb on a success-coloured track when on, a faint track when off.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(46, 28); }
    QColor trackColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QVariantAnimation* _slide;
    qreal _position = 0;
};

}
