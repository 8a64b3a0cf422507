/*
 * Works out the main window's place in logical pixels from a work area in physical ones, then
 * converts the size back.
 */
#include "platform/WindowPlacement.h"

#include <algorithm>

namespace tw {

WindowPlacement placeMainWindow(const QRect& workArea, int dpi)
{
    const double scale = (dpi > 0 ? dpi : 96) / 96.0;
    const int left = workArea.left();
    const int top = workArea.top();
    // QRect::right() would be one pixel short of this edge.
    const int right = workArea.left() + workArea.width();
    const int bottom = workArea.top() + workArea.height();
    const int w = static_cast<int>((right - left) / scale);
    const int h = static_cast<int>((bottom - top) / scale);
    // At 144 dpi, 1920 by 1040 physical becomes 1280 by 693 logical, giving a window of 1100 by
    // 653.
    const int width = std::min(w - 40, 1100);
    const int height = std::min(h - 40, 720);

    WindowPlacement placement;
    placement.size = QSize(width, height);
    placement.origin = QPoint((w - width) / 2 + static_cast<int>(left / scale),
                              (h - height) / 2 + static_cast<int>(top / scale));
    placement.physicalSize = QSize(static_cast<int>(width * scale), static_cast<int>(height * scale));
    return placement;
}

}
