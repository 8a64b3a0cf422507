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
    return QLabel::heightForWidth(std::min({width, maximumWidth(), _preferred}));
}

int WrappedLabel::naturalWidth() const
{
    if (_measured.isNull() || _measured != text()) {
        _measured = text();
        const QMargins m = contentsMargins();
        _natural = fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), 0, _measured).width()
            + m.left() + m.right() + 2 * margin() + 2;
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
    const int width = std::min(sizeHint().width(), 120);
    return QSize(width, QLabel::heightForWidth(width));
}

}
