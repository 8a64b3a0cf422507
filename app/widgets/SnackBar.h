#pragma once

#include <QWidget>

class QPushButton;

namespace tw {

class ElidedLabel;

// The look of one snack bar: inverse colours (text on the primary text colour), corner radius 10.
class SnackBar : public QWidget {
    Q_OBJECT
public:
    SnackBar(const QString& text, const QString& actionLabel, QWidget* parent = nullptr);

    QPushButton* actionButton() const { return _action; }
    QPushButton* closeButton() const { return _close; }
    ElidedLabel* textLabel() const { return _text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ElidedLabel* _text;
    QPushButton* _action = nullptr;
    QPushButton* _close = nullptr;
};

}
