#pragma once

#include "screens/assistant/AnswerMarkup.h"

#include <QHash>
#include <QTextBrowser>

#include <functional>
#include <memory>

namespace tw::assistant {

// An answer rendered from its markup (headings, list items, bold runs, citation labels) as one
// selectable text. Its height follows its width; it never scrolls. Lines wrap between words, and a
// long run without blanks anywhere. A click on a known citation calls onCite with its number.
// Laying out an answer is its dear part: it is laid out at the width it is given first (`width`,
// the one it will most likely take), and again only for a width a layout asks for or it takes;
// size hints before that are estimated from the text. A long answer comes in pieces, one per turn of
// the event loop, its height growing with them, and again so at a new width.
class AnswerView : public QTextBrowser {
    Q_OBJECT
public:
    AnswerView(const QString& text, CitedMessages cited, std::function<void(int)> onCite, int width = 0,
               QWidget* parent = nullptr);
    ~AnswerView() override;

    const QString& answerText() const { return _text; }
    const CitedMessages& cited() const { return _cited; }
    // Clicks the citation of that number, as the user would.
    void clickCitation(int number);
    // Whether the whole text is in the view: a long one comes in pieces.
    bool isFilled() const { return !_pieces; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // A copy leaves out the breaks added to long runs.
    QMimeData* createMimeDataFromSelection() const override;

signals:
    // The last piece of a long text is in.
    void filled();

private:
    void render();
    // Gives the view an empty document like its own and frees the old one in pieces.
    void replaceDocument();
    void measured();
    void appendLater();
    void appendPiece();
    int knownOrEstimatedHeight() const;

    QString _text;
    CitedMessages _cited;
    std::function<void(int)> _onCite;
    // Heights by width; a layout asks for the same width many times, and each measure lays out the
    // whole answer.
    mutable QHash<int, int> _heights;
    // The pieces of a long text still to come, and the count of renders, so that a piece asked
    // for by an earlier one is dropped.
    std::unique_ptr<AnswerPieces> _pieces;
    quint64 _filling = 0;
};

}
