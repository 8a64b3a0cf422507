#pragma once

#include "theme/Theme.h"

#include <QWidget>

namespace tw {

// One Material icon, drawn by its ligature name in a square of the given size.
class IconGlyph : public QWidget {
    Q_OBJECT
public:
    IconGlyph(const QString& name, int size, ColorRef color, QWidget* parent = nullptr);

    void setName(const QString& name);
    const QString& name() const { return _name; }
    void setColor(ColorRef color);

    QSize sizeHint() const override { return QSize(_size, _size); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _name;
    int _size;
    ColorRef _color;
};

}
