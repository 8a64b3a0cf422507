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
// The answer in a panel box with a border; `width`, when known, is the box's width to come.
QWidget* answerBox(const QString& text, const CitedMessages& cited, std::function<void(int)> onCite, int width = 0);
// An error in a warning box.
QWidget* errorBox(const QString& text);

// A height near the one a turn from the history takes at a usual width, from its text lengths
// alone (it reads the texts: worth doing off the interface's thread for a long history).
int estimatedTurnHeight(const QString& question, bool hasMeta, const AiAnswer& answer);

// One turn of the assistant dialog: the date and scope line of a stored answer, the question, then
// a waiting line, the error or the answer. `width`, when known, is the width the list will give it,
// at which its answer is laid out first.
class TurnView : public QWidget {
    Q_OBJECT
public:
    TurnView(const QString& question, const QString& metaLine, int width = 0, QWidget* parent = nullptr);

    void showWaiting();
    void showAnswer(const AiAnswer& answer, const CitedMessages& cited, std::function<void(int)> onCite);
    // "waiting", "error" or "answer".
    const QString& state() const { return _state; }
    AnswerView* answerView() const { return _answerView; }
    QString errorText() const { return _errorText; }
    const QString& metaLine() const { return _metaLine; }

private:
    void replaceBody(QWidget* body);

    QString _question;
    QString _metaLine;
    int _width = 0;
    QVBoxLayout* _layout = nullptr;
    QWidget* _body = nullptr;
    AnswerView* _answerView = nullptr;
    QString _state;
    QString _errorText;
};

}
