#pragma once

class QAbstractItemView;
class QAbstractScrollArea;

namespace tw::report {

// The explorer's painted scroll areas: no frame, no horizontal bar, and a viewport that leaves the
// pane's own background showing.
void setUpPaintedArea(QAbstractScrollArea& area);
// A list of painted rows: the same, scrolled by pixels, and neither selected nor edited through the
// view itself.
void setUpPaintedList(QAbstractItemView& list);

}
