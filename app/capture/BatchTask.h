#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <vector>

namespace tw {

// One capture of a batch task list: the message nearest to `at` in a category, written as a PNG.
struct BatchTask {
    nlohmann::ordered_json entries;  // the task object as written, member order kept
    QDateTime at;
    QString match;                   // normalised; empty: any message
    QString category = QStringLiteral("sms");
    QString out;                     // empty: nothing is written
};

// A task list that is not a JSON array of well-formed tasks; what() says where.
class BatchListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a whole task list: a JSON array of objects, each with a text `at` (an ISO-8601 date-time,
// local time without an offset) and optional texts `match`, `cat` and `out` (null counts as absent).
// Other members are kept as they are. Throws BatchListError for anything else.
std::vector<BatchTask> parseBatchTasks(const QByteArray& text);

}
