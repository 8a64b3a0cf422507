#pragma once

class QWidget;

namespace tw {

// A screen that shows another screen as its content while keeping its own parts around it (the
// home screen keeps its sidebar beside the explorer of an opened backup).
class ContentFrame {
public:
    virtual ~ContentFrame() = default;
    // Takes the screen into the content area, which then owns it; false when there is no place for it.
    virtual bool frameContent(QWidget* screen) = 0;
};

}
