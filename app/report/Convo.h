#pragma once

#include "report/PreparedBackup.h"

#include <QString>

#include <memory>
#include <vector>

namespace tw::report {

// One conversation as listed: its rows after the date and kind filters, oldest first.
struct Convo {
    QString key;
    QString title;
    QString subtitle;
    bool isGroup = false;
    const MessageSet* set = nullptr;
    std::shared_ptr<const std::vector<qint32>> rowIndex;  // indices in set->rows
    qint32 base = -1;                                     // index in set->convos
    QString foldedTitle;

    qsizetype size() const { return qsizetype(rowIndex->size()); }
    const MessageRow& row(qsizetype i) const { return set->rows[size_t((*rowIndex)[size_t(i)])]; }
    // The newest message.
    const MessageRow& last() const { return row(size() - 1); }
};

using ConvoList = std::vector<const Convo*>;

}
