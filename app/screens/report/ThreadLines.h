#pragma once

#include "report/ConvoLines.h"

#include <QtGlobal>

#include <vector>

namespace tw::report {

struct MessageRow;
struct MessageSet;

// The packed lines of a long conversation (read when the backup was prepared), for the shown rows
// of it: a long conversation's messages lie far apart in the set, and reading them there for the
// rows of each search cost more than the layout itself.
class ThreadLines {
public:
    using Line = ConvoLine;

    // A message's day as the lines keep it: its civilDay, -1 without a date.
    static qint64 dayOf(const MessageRow& row);

    // For each shown row, the index of its line in `at`; false when its conversation has fewer than
    // `fewest` messages or no lines, or the rows are not an ordered part of one conversation.
    bool find(const MessageSet& set, const std::vector<qint32>& shown, qsizetype fewest, std::vector<qint32>& at);
    const Line& line(qint32 index) const { return (*_lines)[size_t(index)]; }

private:
    const std::vector<Line>* _lines = nullptr;  // of the conversation last found
};

}
