#pragma once

#include <QtGlobal>

#include <vector>

namespace tw::report {

struct MessageSet;

// What the thread's layout reads of each message of a long conversation, packed in the
// conversation's order when the backup is prepared: its messages lie far apart in the set, and
// reading them there when the conversation is first shown cost more than laying it out.
struct ConvoLine {
    qint64 day = -1;        // civilDay, -1 without a date
    qint32 who = 0;         // the handle and the direction: equal for one sender's messages
    qint32 units = 0;       // the text's length
    quint8 kinds = 0;
    bool labelled = false;  // received, with a name or a handle to show above it in a group
};

// Conversations of this many messages or more carry their lines.
inline constexpr qsizetype kLinedRows = 20000;

// The lines of the rows of one conversation (indices in the set), in their order.
std::vector<ConvoLine> convoLines(const MessageSet& set, const std::vector<qint32>& rows);

}
