#pragma once

#include "capture/BatchTask.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tw {

// The message a task found.
struct BatchFind {
    QString title;     // of its conversation
    QString datetime;  // the record's own text
    qint64 distanceSeconds = 0;
    QString text;
};

// The summary entry of one task: its own members in their order, then `trouve` and, when a message
// was found, `fil`, `date`, `ecart_s` and `texte`.
nlohmann::ordered_json batchSummaryEntry(const BatchTask& task, const std::optional<BatchFind>& find);

// The summary file's bytes: the entries as a JSON array indented by one blank per level.
QByteArray batchSummaryText(const nlohmann::ordered_json& entries);

// Where the summary of a task list goes: beside it, its path followed by ".bilan.json".
QString batchSummaryPath(const QString& taskListPath);

}
