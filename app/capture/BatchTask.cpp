/*
 * Turns the text of a task list into BatchTask values, stopping at the first fault with a
 * BatchListError. Nesting is checked first, then the syntax, then each task in order, so either
 * the whole list is returned or none of it.
 */
#include "capture/BatchTask.h"

#include "capture/MatchText.h"
#include "net/JsonText.h"
#include "platform/IsoDateTime.h"

#include <optional>

namespace tw {

namespace {

[[noreturn]] void fail(size_t index, const std::string& what)
{
    // `index` counts from 0 and the message from 1: index 0 reads "task 1".
    throw BatchListError("task " + std::to_string(index + 1) + ": " + what);
}

// An optional text member; none when absent or null.
std::optional<QString> textMember(const nlohmann::ordered_json& task, const char* key, size_t index)
{
    const auto it = task.find(key);
    if (it == task.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        fail(index, std::string("\"") + key + "\" is not a text");
    return QString::fromStdString(it->get<std::string>());
}

}

std::vector<BatchTask> parseBatchTasks(const QByteArray& text)
{
    if (!json::nestsWithin(text))
        throw BatchListError("nested deeper than " + std::to_string(json::kMaxDepth) + " levels");
    nlohmann::ordered_json list;
    try {
        list = nlohmann::ordered_json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) { // also a number out of range
        throw BatchListError(std::string("not valid JSON: ") + e.what());
    }
    if (!list.is_array())
        throw BatchListError("not a JSON array");
    std::vector<BatchTask> tasks;
    tasks.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        nlohmann::ordered_json& entries = list[i];
        if (!entries.is_object())
            fail(i, "not a JSON object");
        BatchTask task;
        const std::optional<QString> at = textMember(entries, "at", i);
        if (!at)
            fail(i, "\"at\" is missing");
        const std::optional<QDateTime> when = parseIsoDateTime(*at);
        if (!when)
            fail(i, "\"at\" is not an ISO-8601 date-time: " + at->toStdString());
        task.at = *when;
        // Normalised once here, because NearestMessage normalises only the message's text and
        // expects the match ready.
        task.match = normaliseMatch(textMember(entries, "match", i).value_or(QString()));
        // Absent or null keeps the default category; an empty text replaces it.
        if (auto cat = textMember(entries, "cat", i))
            task.category = *cat;
        task.out = textMember(entries, "out", i).value_or(QString());
        // Moved last: the reads above need the object, which is left unspecified in `list`
        // afterwards.
        task.entries = std::move(entries);
        tasks.push_back(std::move(task));
    }
    return tasks;
}

}
