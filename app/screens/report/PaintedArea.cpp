#include "screens/report/PaintedArea.h"

#include <QAbstractItemView>

namespace tw::report {

void setUpPaintedArea(QAbstractScrollArea& area)
{
    area.setFrameShape(QFrame::NoFrame);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.viewport()->setAutoFillBackground(false);
}

void setUpPaintedList(QAbstractItemView& list)
{
    list.setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    list.setSelectionMode(QAbstractItemView::NoSelection);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUpPaintedArea(list);
}

}
