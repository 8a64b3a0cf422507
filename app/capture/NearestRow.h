#pragma once

#include "report/Convo.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tw {

// The row of a batch task: a message and its conversation, with its distance from the task's moment.
struct NearestRow {
    const report::Convo* convo = nullptr;
    const report::MessageRow* row = nullptr;
    qint64 distanceSeconds = 0;
};

// The message nearest to `at` among the conversations in their order and each one's rows in
// order (see NearestMessage); none when no message qualifies.
std::optional<NearestRow> nearestRow(const report::ConvoList& convos, const QDateTime& at, const QString& match);

}
