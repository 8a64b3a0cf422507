#pragma once

#include <QAbstractButton>

namespace tw {

class ElidedLabel;

// A clickable row of the contact panel: an icon tile, a title above a subtitle, and a chevron; it
// highlights under the pointer.
class SettingsRow : public QAbstractButton {
    Q_OBJECT
public:
    SettingsRow(const QString& icon, QRgb color, const QString& title, const QString& subtitle,
                QWidget* parent = nullptr);

    ElidedLabel* subtitle() const { return _subtitle; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ElidedLabel* _subtitle;
    bool _hovered = false;
};

}
