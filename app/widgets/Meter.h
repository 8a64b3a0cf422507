#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace tw {

// A horizontal bar filled to a fraction (clamped to 0..1) on a track in the field colour.
class Meter : public QWidget {
    Q_OBJECT
public:
    explicit Meter(qreal value = 0, std::optional<QColor> color = std::nullopt, int height = 6,
                   QWidget* parent = nullptr);

    void setValue(qreal value);
    qreal value() const { return _value; }
    // The fraction actually drawn.
    qreal shownFraction() const;
    void setColor(std::optional<QColor> color);
    const std::optional<QColor>& color() const { return _color; }

    QSize sizeHint() const override { return QSize(120, _height); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal _value;
    std::optional<QColor> _color;
    int _height;
};

}
