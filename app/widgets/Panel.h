#pragma once

#include <QMargins>
#include <QWidget>

class QVBoxLayout;

namespace tw {

// A card in the panel colour: corner radius 12, a thin border line and a faint shadow below, holding
// its child with the given inner padding.
class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(QWidget* child = nullptr, QMargins padding = QMargins(16, 16, 16, 16), QWidget* parent = nullptr);

    void setChild(QWidget* child);
    QWidget* child() const { return _child; }

    // The card's own rectangle; the strip below it holds the shadow.
    QRectF cardRect() const;

    static constexpr int kShadowSpace = 3;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* _layout;
    QWidget* _child = nullptr;
};

}
