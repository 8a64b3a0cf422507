#pragma once

#include <QPainterPath>
#include <QWidget>

namespace tw {

// The proportions of the drawn phone front, shared with the animated progress phone.
struct PhoneShape {
    explicit PhoneShape(qreal height, QPointF topLeft = {});
    QRectF body;
    qreal bodyRadius;
    QRectF screen;
    qreal screenRadius;
    QRectF notch;
};

// A drawn phone front: body, screen (a blue gradient when active) and the notch.
class PhoneGlyph : public QWidget {
    Q_OBJECT
public:
    explicit PhoneGlyph(int height, bool active = false, QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return _active; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _height;
    bool _active;
};

inline constexpr QRgb kPhoneTopRgb = 0xFF5AB4FF;
inline constexpr QRgb kPhoneBottomRgb = 0xFF0A60D8;

}
