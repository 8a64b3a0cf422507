#pragma once

#include "assistant/AiAnswer.h"
#include "screens/assistant/AnswerMarkup.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tw::assistant {

class AnswerView;

// The question in an accent bubble on the right, at least 80 pixels from the left edge.
QWidget* questionBubble(const QString& question);
// The answer in a panel box with a border.
QWidget* answerBox(const QString& text, const CitedMessages& cited, std::function<void(int)> onCite);
// An error in a warning box.
QWidget* errorBox(const QString& text);

// One turn of the assistant dialog: the date and scope line of a stored answer, the question, then
// a waiting line, the error or the answer.
class TurnView : public QWidget {
    Q_OBJECT
public:
    TurnView(const QString& question, const QString& metaLine, QWidget* parent = nullptr);

    void showWaiting();
    void showAnswer(const AiAnswer& answer, const CitedMessages& cited, std::function<void(int)> onCite);
    // "waiting", "error" or "answer".
    const QString& state() const { return _state; }
    AnswerView* answerView() const { return _answerView; }
    QString errorText() const { return _errorText; }

private:
    void replaceBody(QWidget* body);

    QVBoxLayout* _layout;
    QWidget* _body = nullptr;
    AnswerView* _answerView = nullptr;
    QString _state;
    QString _errorText;
};

}
