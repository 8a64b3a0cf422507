#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

namespace tw::report {

struct MessageRow;
struct MessageSet;

// What the thread's layout reads of each message of one conversation, packed in the conversation's
// order. A long conversation's messages lie far apart in the set: reading them there for the rows of
// each search cost more than the layout itself, so they are read once per conversation.
class ThreadLines {
public:
    struct Line {
        qint64 day = -1;     // civilDay, -1 without a date
        qint32 who = 0;      // the handle and the direction: equal for one sender's messages
        qint32 units = 0;    // the text's length
        quint8 kinds = 0;
        bool named = false;  // in a group, received with a name to show above it
    };

    // A message's day as the lines keep it: its civilDay, -1 without a date.
    static qint64 dayOf(const MessageRow& row);

    // For each shown row, the index of its line in `at`, the conversation's lines read first unless
    // held; false when its conversation has fewer than `fewest` messages or the rows are not an
    // ordered part of one conversation.
    bool find(const MessageSet& set, const std::vector<qint32>& shown, bool isGroup, qsizetype fewest,
              std::vector<qint32>& at);
    const Line& line(qint32 index) const { return _lines[size_t(index)]; }

private:
    std::shared_ptr<const std::vector<qint32>> _rows;  // the conversation's rows the lines are of
    bool _isGroup = false;
    std::vector<Line> _lines;
};

}
