#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>

namespace tw {

// Plain wrapped text that may be narrower than its layout: its height is that of the width it will
// have (at most its maximum width, at most `preferred` when it is given room), so a centred or capped
// label is never cut. Its own width follows the text up to `preferred`.
class WrappedLabel : public QLabel {
public:
    explicit WrappedLabel(const QString& text, int preferred = QWIDGETSIZE_MAX, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int naturalWidth() const;

    int _preferred;
    mutable QString _measured;
    mutable QFont _measuredFont;
    mutable QMargins _measuredMargins;
    mutable int _natural = 0;
};

}
