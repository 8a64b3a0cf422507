/*
 * Builds the JSON summary of a batch run: the entry of each task, the text of the whole list and
 * the path it belongs at.
 */
#include "capture/BatchSummary.h"

namespace tw {

nlohmann::ordered_json batchSummaryEntry(const BatchTask& task, const std::optional<BatchFind>& find)
{
    nlohmann::ordered_json entry = task.entries;
    entry["trouve"] = find.has_value();
    if (find) {
        entry["fil"] = find->title.toStdString();
        entry["date"] = find->datetime.toStdString();
        entry["ecart_s"] = find->distanceSeconds;
        entry["texte"] = find->text.toStdString();
    }
    return entry;
}

QByteArray batchSummaryText(const nlohmann::ordered_json& entries)
{
    // Text that is not valid UTF-8 gets replacement characters; the library's default handler
    // would throw.
    const std::string text = entries.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray::fromStdString(text);
}

QString batchSummaryPath(const QString& taskListPath)
{
    return taskListPath + QStringLiteral(".bilan.json");
}

}
