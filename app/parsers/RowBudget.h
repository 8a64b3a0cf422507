#pragma once

#include "formats/QueryAbort.h"
#include "formats/SqlDb.h"

#include <initializer_list>

namespace tw {

// A category's query gave more rows than its database can hold (keys that repeat, so its joins fan
// out) or than any phone keeps. The category then has an `errors` entry instead of a cut list.
class TooManyRecords : public ReadAborted {
    TW_ERROR_TYPE(TooManyRecords, "TooManyRecords")
public:
    TooManyRecords() : ReadAborted(QStringLiteral("trop d'enregistrements")) {}
};

// Most rows read per category: ten times the largest counts real phones reach.
namespace rowCap {
inline constexpr qint64 sms = 10'000'000;       // ~1,000,000 messages
inline constexpr qint64 whatsapp = 10'000'000;  // ~1,000,000 messages
inline constexpr qint64 contacts = 2'000'000;   // 50,000 contacts with a few numbers and addresses each
inline constexpr qint64 calls = 1'000'000;      // ~100,000 calls
inline constexpr qint64 notes = 100'000;        // ~10,000 notes
inline constexpr qint64 calendar = 1'000'000;   // ~100,000 events
inline constexpr qint64 safari = 1'000'000;     // ~100,000 visits
inline constexpr qint64 photos = 5'000'000;     // ~500,000 assets
}

// Counts the rows of one query against its cap and against the rows its tables hold together:
// joins on unique keys never give more than that.
class RowBudget {
public:
    RowBudget(const SqlDb& db, qint64 cap, std::initializer_list<const char*> tables);
    explicit RowBudget(qint64 cap) : _left(cap) {}

    // One more row; throws TooManyRecords past the budget.
    void take()
    {
        if (--_left < 0)
            throw TooManyRecords();
    }
    // Rows still allowed.
    qint64 left() const { return _left; }

private:
    qint64 _left;
};

}
