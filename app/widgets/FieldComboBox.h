#pragma once

#include <QComboBox>

namespace tw {

// A drop-down drawn as an input field: the field colour, no frame, an accent border under keyboard
// focus, and an expand glyph at the right in the secondary text colour.
class FieldComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit FieldComboBox(QWidget* parent = nullptr);

    // The width at the right that the style sheet leaves for the glyph.
    static constexpr int kArrowRoom = 32;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}
