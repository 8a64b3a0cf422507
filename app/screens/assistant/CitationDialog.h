#pragma once

#include "screens/assistant/AnswerMarkup.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QPushButton;

namespace tw {
class OverlayHost;
}

namespace tw::assistant {

// A cited message with up to two neighbours on either side. "Show this day" (only when the message
// has a date) closes every dialog down to the explorer, then calls onShowDay with its date and time.
class CitationDialog : public QWidget {
    Q_OBJECT
public:
    // Nothing happens (null) when `cited` has no message `number`.
    static CitationDialog* show(OverlayHost* host, const CitedMessages& cited, int number,
                                std::function<void(const QDateTime&)> onShowDay);

    QPushButton* showDayButton() const { return _showDay; }
    QPushButton* closeButton() const { return _close; }
    // The numbers shown, ascending.
    const std::vector<int>& shown() const { return _shown; }

private:
    CitationDialog(OverlayHost* host, const CitedMessages& cited, int number,
                   std::function<void(const QDateTime&)> onShowDay);

    QPushButton* _showDay = nullptr;
    QPushButton* _close = nullptr;
    std::vector<int> _shown;
};

}
