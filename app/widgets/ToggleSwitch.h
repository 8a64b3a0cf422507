#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace tw {

// An on/off switch: a white thumb on a success-coloured track when on, a faint track when off.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    // The track is 44 by 24; the margin around it holds the keyboard focus ring.
    QSize sizeHint() const override { return QSize(52, 32); }
    QColor trackColor() const;

    // Where the thumb is drawn, 0 (off) to 1 (on): the value, or on its way there while it slides.
    qreal thumbPosition() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QVariantAnimation* _slide;
    qreal _position = 0;
};

}
