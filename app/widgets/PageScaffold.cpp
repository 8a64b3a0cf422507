#include "widgets/PageScaffold.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tw {

PageScaffold::PageScaffold(QWidget* header, QWidget* parent)
    : QScrollArea(parent)
    , _body(new QVBoxLayout)
{
    setFrameShape(QFrame::NoFrame);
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

    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(32, 28, 32, 32);
    row->addStretch(1);
    row->addWidget(column, 1000);
    row->addStretch(1);
    setWidget(inner);
    viewport()->setAutoFillBackground(false);
}

}
