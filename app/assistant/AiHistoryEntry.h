#pragma once

#include "net/JsonText.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tw::assistant {

// A cited message as stored: copied from the record, none where the record had no value.
struct CitedMessage {
    std::optional<QString> datetime;
    std::optional<QString> text;
    std::optional<QString> direction;
};

// A history entry whose `cited` member is not an object of objects.
class MalformedHistoryEntry : public std::runtime_error {
public:
    MalformedHistoryEntry() : std::runtime_error("malformed cited messages") {}
};

// One answered question.
struct AiHistoryEntry {
    QString id;         // microseconds since 1970-01-01 UTC, decimal
    qint64 atUs = 0;    // the same moment
    QString cat = QStringLiteral("sms");
    QString convoKey;
    QString convoTitle;
    QString question;   // as asked, not masked
    QString answer;     // with the names put back
    QString scope;
    std::vector<std::pair<int, CitedMessage>> cited;  // by message number, in order

    // An entry made now: id and time from the clock, in microseconds.
    static AiHistoryEntry stampedNow();
    QDateTime at() const;
    // "YYYY-MM-DDTHH:MM:SS.mmm" local, with three more digits when the microseconds are not zero.
    QString atText() const;

    json::Ordered toJson() const;
    // None when `at` does not parse; throws MalformedHistoryEntry for a malformed `cited`.
    static std::optional<AiHistoryEntry> fromJson(const json::Ordered& object);

    // The members of a stored entry as read, each none when missing or null; `cited` by member name.
    struct Stored {
        struct Cited {
            std::string name;
            std::optional<QString> datetime;
            std::optional<QString> text;
            std::optional<QString> direction;
        };
        std::optional<QString> id, at, cat, convoKey, convoTitle, question, answer, scope;
        std::vector<Cited> cited;
    };
    // None when `at` does not parse.
    static std::optional<AiHistoryEntry> fromStored(Stored stored);
};

}
