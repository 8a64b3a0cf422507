#pragma once

#include <QWidget>

namespace tw {

class ElidedLabel;

// A small dot and its label in one colour: success when on, orange when warning, else faint. The dot
// glows only when on. Takes only the width it needs.
class StatusDot : public QWidget {
    Q_OBJECT
public:
    StatusDot(bool on, bool warn, const QString& label, QWidget* parent = nullptr);

    void setState(bool on, bool warn, const QString& label);
    QColor color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _on;
    bool _warn;
    QString _label;
};

inline constexpr QRgb kWarnOrangeRgb = 0xFFFF9500;

}
