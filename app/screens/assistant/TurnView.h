#pragma once

#include "assistant/AiAnswer.h"
#include "screens/assistant/AnswerMarkup.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tw::assistant {

class AnswerView;

// The question in an accent bubble on the right, at least 80 pixels from the left edge.
QWidget* questionBubble(const QString& question);
// The answer in a panel box with a border; `width`, when known, is the box's width to come.
QWidget* answerBox(const QString& text, const CitedMessages& cited, std::function<void(int)> onCite, int width = 0);
// An error in a warning box.
QWidget* errorBox(const QString& text);

// One turn of the assistant dialog: the date and scope line of a stored answer, the question, then
// a waiting line, the error or the answer. A stored turn may be deferred: it then stays hidden with
// an estimated height as its size hint (a stand-in for TurnColumn) and makes its widgets only when
// build() is called (when it comes near the view), so that a long history opens and scrolls
// without laying out every answer.
class TurnView : public QWidget {
    Q_OBJECT
public:
    TurnView(const QString& question, const QString& metaLine, QWidget* parent = nullptr);
    // The meta line of a deferred turn is made when first asked for (formatting dates is not free).
    static TurnView* deferred(const QString& question, std::function<QString()> metaLine, const AiAnswer& answer,
                              const CitedMessages& cited, std::function<void(int)> onCite);

    bool isBuilt() const { return !_pending; }
    // Makes the widgets of a deferred turn, for the width the list gives it.
    void build(int width = 0);
    // Back to a stand-in of its present height, for a stored turn built earlier.
    void release();
    QSize sizeHint() const override;

    void showWaiting();
    void showAnswer(const AiAnswer& answer, const CitedMessages& cited, std::function<void(int)> onCite);
    // "waiting", "error" or "answer".
    const QString& state() const { return _state; }
    AnswerView* answerView() const { return _answerView; }
    QString errorText() const { return _errorText; }
    const QString& metaLine() const;

private:
    struct Pending {
        AiAnswer answer;
        CitedMessages cited;
        std::function<void(int)> onCite;
    };

    TurnView(const QString& question, std::function<QString()> metaLine, std::optional<Pending> pending);
    void replaceBody(QWidget* body);
    void buildHead();

    QString _question;
    mutable QString _metaLine;
    mutable std::function<QString()> _makeMeta;
    std::optional<Pending> _pending;
    std::optional<Pending> _stored;  // what a built stored turn was made from
    int _estimate = 0;
    int _width = 0;
    QVBoxLayout* _layout = nullptr;
    QWidget* _body = nullptr;
    AnswerView* _answerView = nullptr;
    QString _state;
    QString _errorText;
};

}
