/*
 * Clamps every move to the list: at index 3 of 5, a delta of 4 lands on 4, and an empty list stays
 * at 0.
 */
#include "photos/ViewerPosition.h"

#include <algorithm>

namespace tw::photos {

ViewerPosition::ViewerPosition(qsizetype index, qsizetype count)
    : _i(std::clamp<qsizetype>(index, 0, std::max<qsizetype>(0, count - 1)))
    , _count(count)
{
}

bool ViewerPosition::go(qsizetype delta)
{
    const qsizetype next = std::clamp<qsizetype>(_i + delta, 0, std::max<qsizetype>(0, _count - 1));
    if (next == _i)
        return false;
    _i = next;
    _zoomReset = true;
    return true;
}

}
