#pragma once

#include "assistant/AiHistoryEntry.h"
#include "assistant/Excerpt.h"
#include "assistant/ExcerptMessage.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tw::assistant {

// Cited messages by number, in order of first citation.
using CitedMessages = std::vector<std::pair<int, CitedMessage>>;

const CitedMessage* findCited(const CitedMessages& cited, qint64 number);

// One inline run of an answer line.
struct AnswerSpan {
    enum class Kind { Plain, Bold, Cite };
    Kind kind = Kind::Plain;
    QString text;       // Plain and Bold; Cite: the number's digits as written
    qint64 number = 0;  // Cite; numbers past the 64-bit range read as its largest value
};

// One line of an answer, as the markup reads it.
struct AnswerLine {
    enum class Kind { Gap, Heading, Item, Paragraph };
    Kind kind = Kind::Paragraph;
    QString marker;         // Item: "•" or the numbered marker ("3.")
    bool indented = false;  // Item: the line starts with two blanks
    std::vector<AnswerSpan> spans;
};

// The most citation labels an answer shows: one for every message an excerpt can hold (each costs
// at least 40 of its budget), so an answer that cites each of them shows them all. A label costs
// thousands of bytes to render; a group that would go past this stays the plain text it is, as do
// the groups after it.
inline constexpr qsizetype kMaxCitationLabels = kExcerptBudget / 40;

// The runs of one line: bold runs (**…**) and citation groups ([#12, #15]) between plain text.
std::vector<AnswerSpan> answerSpans(const QString& line);
// The lines of an answer; their citation labels are at most kMaxCitationLabels together.
std::vector<AnswerLine> answerLines(const QString& text);

// The messages an answer cites, each with up to two neighbours on either side, copied from the
// excerpt's numbered messages. Citation groups inside bold runs cite nothing.
CitedMessages citedOf(const QString& answer, const std::map<int, ExcerptMessage>& numbered);

// The local date and time of a cited message (its first blank read as "T"), none without one.
std::optional<QDateTime> citedDateTime(const CitedMessage& message);

// The label of a citation: a blank, the message's short date and time (or its number's digits as
// written when the message is unknown or undated), a blank.
QString citationLabel(const AnswerSpan& citation, const CitedMessages& cited);

// A zero-width space after every 32 characters of a run of 64 or more characters without a blank,
// so that such a run wraps in linear time (never inside a surrogate pair), and a paragraph break
// every 4096 characters of it, so that its paragraphs stay short.
QString withRunBreaks(const QString& text);
// The text without the breaks withRunBreaks adds.
QString withoutRunBreaks(QString text);

struct AnswerColors {
    QColor text;
    QColor accent;
    QColor accentSoft;
    QColor tertiary;
};

// The answer as HTML for a text browser: every run of the answer's own text is HTML-escaped before
// any markup is added, so nothing in the answer becomes markup. Known citations link to "cite:N".
QString answerHtml(const QString& text, const CitedMessages& cited, const AnswerColors& colors);

// The answer as HTML in pieces of about `chars` characters of it, each a document of its own, read
// a piece at a time: one piece after another, each appended to the document of the ones before it
// as a new block (with its first block's formats), gives the document of the whole, as answerHtml
// does except for list items, whose markers hang in the margin of a paragraph instead of taking a
// table's cell. Pieces are cut between lines that are not list items, or inside a long paragraph
// or heading, which goes on in a paragraph of its own.
class AnswerPieces {
public:
    AnswerPieces(QString text, CitedMessages cited, AnswerColors colors, qsizetype chars);
    bool atEnd() const;
    QString next();

private:
    QString _text;
    CitedMessages _cited;
    AnswerColors _colors;
    qsizetype _chars;
    qsizetype _at = 0;  // where the next line begins; past the end when none is left
    qsizetype _labelsLeft;
    AnswerLine _rest;  // what is left of a line cut at the end of a piece
};

}
