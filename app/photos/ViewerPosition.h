#pragma once

#include <QtGlobal>

namespace tw::photos {

// The viewer's place in its list: moves stay inside the list, and a move that changes the place
// resets the zoom.
class ViewerPosition {
public:
    ViewerPosition(qsizetype index, qsizetype count);

    qsizetype index() const { return _i; }
    qsizetype count() const { return _count; }
    bool atFirst() const { return _i <= 0; }
    bool atLast() const { return _i >= _count - 1; }
    // Whether the zoom is the identity.
    bool zoomReset() const { return _zoomReset; }
    void zoomed() { _zoomReset = false; }

    // Moves by delta within the list; false when the place stays the same.
    bool go(qsizetype delta);

private:
    qsizetype _i;
    qsizetype _count;
    bool _zoomReset = true;
};

}
