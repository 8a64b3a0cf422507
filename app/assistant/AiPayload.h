#pragma once

#include "assistant/ExcerptMessage.h"
#include "assistant/MaskTables.h"

#include <QList>
#include <QPair>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace tw::assistant {

// One row of the excerpt as sent: message number, date text with weekday, author alias, masked text.
struct ExcerptRow {
    int number = 0;
    QString date;
    QString author;
    QString text;
};

// A prepared excerpt. Copies share the same (finished, read-only) tables; two preparations never do.
struct AiPayload {
    std::vector<ExcerptRow> messages;  // oldest first
    QString stats;                     // empty when no message is sent
    int truncated = 0;                 // oldest given messages left out by the budget
    // Message number → the given message; the number is the 1-based position in the given list, so
    // the caller's own record is at index number - 1 of what it passed.
    std::map<int, ExcerptMessage> numbered;
    QList<QPair<QString, QString>> aliases;  // alias → display name, in order of creation

    // Masks a text (the question, the evidence goal) with this excerpt's tables.
    QString mask(const QString& text) const { return tables ? tables->mask(text) : MaskTables().mask(text); }

    std::shared_ptr<const MaskTables> tables;
};

}
