#pragma once

#include <functional>

class QWidget;

namespace tw {

struct ReportScreenState;

namespace report {
class ThreadPane;
}

// What the captures take of the explorer that shows the thread: its state and the one way to change
// it, the thread pane, and the widget they belong to (their dialogs and snack bars show over it).
class CaptureSource {
public:
    virtual ~CaptureSource() = default;

    virtual ReportScreenState& state() = 0;
    virtual void update(const std::function<void(ReportScreenState&)>& change) = 0;
    virtual report::ThreadPane* threadPane() const = 0;
    // Whether the body shows the messages (the thread pane).
    virtual bool messagesShown() const = 0;
    virtual QWidget* sourceWidget() = 0;
};

}
