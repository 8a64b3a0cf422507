#include "widgets/PageScaffold.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tw {

PageScaffold::PageScaffold(QWidget* header, QWidget* parent)
    : QScrollArea(parent)
    , _body(new QVBoxLayout)
{
    setFrameShape(QFrame::NoFrame);
    // The page's controls are the Tab stops; the wheel and the focus moving down scroll the page.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* column = new QWidget;
    column->setMaximumWidth(kMaxWidth);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(header);
    columnLayout->addSpacing(24);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    columnLayout->addLayout(_body);
    columnLayout->addStretch(1);

    _row = new QHBoxLayout(inner);
    QHBoxLayout* row = _row;
    row->setContentsMargins(kMargin, 28, kMargin, 32);
    row->addStretch(1);
    row->addWidget(column, 1000);
    row->addStretch(1);
    setWidget(inner);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->installEventFilter(this);
}

bool PageScaffold::eventFilter(QObject* watched, QEvent* event)
{
    // The scroll bar takes its width from the right margin, so the column keeps its place and width
    // whether the page scrolls or not.
    if (watched == verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        const int bar = verticalScrollBar()->isVisibleTo(this) ? verticalScrollBar()->sizeHint().width() : 0;
        QMargins m = _row->contentsMargins();
        m.setRight(std::max(0, kMargin - bar));
        _row->setContentsMargins(m);
    }
    return QScrollArea::eventFilter(watched, event);
}

}
