#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tw {

// Where the main window opens: centred in the primary screen's work area, at most 1100 by 720
// logical pixels, with at least 20 logical pixels free on each side.
struct WindowPlacement {
    QPoint origin;       // logical pixels, work-area offset included
    QSize size;          // logical pixels
    QSize physicalSize;  // the size in physical pixels at the screen's scale
};

// workArea in physical pixels; dpi of the primary screen (96 at 100 %).
WindowPlacement placeMainWindow(const QRect& workArea, int dpi);

inline constexpr QSize kMinimumWindowSize{900, 600};

}
