#pragma once

#include "screens/assistant/AnswerMarkup.h"

#include <QHash>
#include <QTextBrowser>

#include <functional>

namespace tw::assistant {

// An answer rendered from its markup (headings, list items, bold runs, citation labels) as one
// selectable text. Its height follows its width; it never scrolls. Lines wrap between words, and a
// long run without blanks anywhere. A click on a known citation calls onCite with its number.
// Laying out an answer is its dear part: it is laid out at the width it is given first (`width`,
// the one it will most likely take), and again only for a width a layout asks for or it takes;
// size hints before that are estimated from the text.
class AnswerView : public QTextBrowser {
    Q_OBJECT
public:
    AnswerView(const QString& text, CitedMessages cited, std::function<void(int)> onCite, int width = 0,
               QWidget* parent = nullptr);

    const QString& answerText() const { return _text; }
    const CitedMessages& cited() const { return _cited; }
    // Clicks the citation of that number, as the user would.
    void clickCitation(int number);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // A copy leaves out the breaks added to long runs.
    QMimeData* createMimeDataFromSelection() const override;

private:
    void render();
    int knownOrEstimatedHeight() const;

    QString _text;
    CitedMessages _cited;
    std::function<void(int)> _onCite;
    // Heights by width; a layout asks for the same width many times, and each measure lays out the
    // whole answer.
    mutable QHash<int, int> _heights;
};

}
