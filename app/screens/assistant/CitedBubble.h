#pragma once

#include "assistant/AiHistoryEntry.h"

#include <QWidget>

namespace tw::assistant {

// One message of the citation dialog: sent messages on the right in the accent colour, others on
// the left; the date line above the selectable text; the cited one framed in the warning colour.
class CitedBubble : public QWidget {
    Q_OBJECT
public:
    CitedBubble(const CitedMessage& message, bool isTarget, QWidget* parent = nullptr);

    bool isSent() const { return _sent; }
    bool isTarget() const { return _target; }

    static constexpr int kMaxWidth = 420;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _sent;
    bool _target;
    QWidget* _card;
};

}
