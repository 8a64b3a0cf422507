#pragma once

#include <QWidget>

class QLabel;

namespace tw {

class ElidedLabel;

// A label and its value on one row; the value can be selected and copied. A thin rule closes the row
// unless it is the last one.
class KeyValueRow : public QWidget {
    Q_OBJECT
public:
    KeyValueRow(const QString& label, const QString& value, bool last = false, QWidget* parent = nullptr);

    QLabel* valueLabel() const { return _value; }
    bool isLast() const { return _last; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ElidedLabel* _label;
    QLabel* _value;
    bool _last;
};

}
