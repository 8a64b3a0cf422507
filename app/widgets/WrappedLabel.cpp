/*
 * A plain-text label that wraps at a preferred width and asks for no more than its text needs.
 * naturalWidth() finds the narrowest width without extra wrapping and caches it; the size hints
 * build on that.
 */
#include "widgets/WrappedLabel.h"

#include <QStyle>

namespace tw {

WrappedLabel::WrappedLabel(const QString& text, int preferred, QWidget* parent)
    : QLabel(text, parent)
    , _preferred(preferred)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

int WrappedLabel::heightForWidth(int width) const
{
    // Extra width beyond the preferred one does not lower the height asked for.
    return QLabel::heightForWidth(std::min({width, maximumWidth(), _preferred}));
}

int WrappedLabel::naturalWidth() const
{
    const QMargins m = contentsMargins();
    // Measuring is costly, so it is repeated when the text, font or margins differ from the last
    // time.
    if (_measured.isNull() || _measured != text() || _measuredFont != font() || _measuredMargins != m) {
        _measured = text();
        _measuredFont = font();
        _measuredMargins = m;
        // The text's extent is a first guess; the label's own wrapping may need a few pixels more, so
        // the width is the narrowest at which the label keeps its unwrapped height.
        int fits = fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), 0, _measured).width()
            + m.left() + m.right() + 2 * margin() + 2;
        const int unwrapped = QLabel::heightForWidth(QWIDGETSIZE_MAX);
        if (QLabel::heightForWidth(fits) > unwrapped) {
            int narrow = fits;
            int step = 8;
            // Widens in doubling steps, 8, 16, 32, until the text fits; narrow keeps the last
            // width that was too small.
            while (QLabel::heightForWidth(fits += step) > unwrapped && fits < QWIDGETSIZE_MAX / 2) {
                narrow = fits;
                step *= 2;
            }
            // Halves the gap between the two. If 100 was the guess and 110 is needed, 108 fails
            // and 124 fits, then 116, 112 and 110 fit, 109 fails, and 110 remains.
            while (fits - narrow > 1) {
                const int mid = narrow + (fits - narrow) / 2;
                if (QLabel::heightForWidth(mid) > unwrapped)
                    narrow = mid;
                else
                    fits = mid;
            }
        }
        _natural = fits;
    }
    return _natural;
}

QSize WrappedLabel::sizeHint() const
{
    const int width = std::min({naturalWidth(), _preferred, maximumWidth()});
    return QSize(width, QLabel::heightForWidth(width));
}

QSize WrappedLabel::minimumSizeHint() const
{
    // The label may shrink to 120, or less for short text, with the height its wrapping then
    // needs.
    const int width = std::min(sizeHint().width(), 120);
    return QSize(width, QLabel::heightForWidth(width));
}

}
