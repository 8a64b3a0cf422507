#pragma once

#include "report/Convo.h"
#include "report/KindCounts.h"
#include "report/PreparedBackup.h"
#include "report/ReportFilters.h"

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace tw::report {

// The explorer's lists, computed from the prepared backup and the filters: conversations with
// their titles, the date, kind and search filters, the item lists and the counts per kind. Each
// stage keeps its last result, so a keystroke only re-runs the search and a filter change never
// parses a date. Results stay valid until the next call with other filters.
class ReportModel {
public:
    explicit ReportModel(const PreparedBackup* data = nullptr) : _data(data) {}
    ReportModel(const ReportModel&) = delete;
    ReportModel& operator=(const ReportModel&) = delete;
    ReportModel(ReportModel&&) = default;
    ReportModel& operator=(ReportModel&&) = default;

    const PreparedBackup* data() const { return _data; }

    // The listed conversations, newest first.
    const ConvoList& convos(const ReportFilters& f);
    // The conversation with that key, else the first listed; null when none is listed.
    const Convo* openConvo(const ReportFilters& f, const std::optional<QString>& openKey);
    // Every conversation of a messaging category, without any filter (newest first).
    const std::vector<Convo>& allConvos(Category category);
    // The rows of a conversation that the search keeps (indices in its set), oldest first.
    std::shared_ptr<const std::vector<qint32>> threadRows(const Convo& convo, const QString& query);
    bool matchesThread(const Convo& convo, const QString& foldedQuery, const MessageRow& row) const;
    // The item list of a non-messaging category, newest first (contacts in the reader's order).
    const std::vector<const ItemRow*>& rows(const ReportFilters& f);
    // Counts per kind over the date-filtered messages of the category.
    const KindCounts& kindCounts(const ReportFilters& f);

    // The date filter as packed bounds, worked out once per pass.
    struct DateRange {
        bool any = false;
        qint64 low = 0, high = 0;
        explicit DateRange(const ReportFilters& f);
        bool contains(qint64 civil) const { return !any || (civil >= 0 && civil >= low && civil <= high); }
    };
    // The filters as pure tests.
    static bool inDates(const ReportFilters& f, qint64 civil) { return DateRange(f).contains(civil); }
    static bool kindMatch(const QString& kindFilter, const MessageRow& row);

    // Builds one conversation from its rows (date-filtered), with title and subtitle.
    static Convo titled(const MessageSet& set, qint32 base, std::shared_ptr<const std::vector<qint32>> rows);

private:
    struct Titled {
        QString key;
        std::vector<Convo> convos;  // order of first appearance, not sorted
    };
    struct Listed {
        QString key;
        std::vector<Convo> convos;  // kind-filtered, no empty one, sorted
        // What a search reads of them, packed: it finds these without reaching for the conversations.
        struct Span {
            qsizetype start = 0, end = 0;  // their texts in MessageSet::folded
            qint32 listed = 0;             // index in `convos`
            qint32 base = 0;
            qint32 signature = -1;         // in MessageSet::signatures
        };
        std::vector<Span> spans;  // in the order of their texts
        QString labels;           // each one's folded title, then its folded key, end to end
        std::vector<qsizetype> labelStart;  // 2 × convos + 1 entries
        void pack(const MessageSet& set);
    };
    const Titled& titledConvos(const ReportFilters& f);
    const Listed& listedConvos(const ReportFilters& f);
    ConvoList search(const Listed& listed, const ReportFilters& f);
    // Which listed conversations hold the folded query `q`: one flag per listed conversation.
    const std::vector<char>& keptFor(const Listed& listed, const ReportFilters& f, const QString& q);
    std::vector<char> scan(const Listed& listed, const ReportFilters& f, const QString& q,
                           const std::vector<char>* within) const;

    // A search's answer, kept for the queries typed after it.
    struct Searched {
        QString listedKey;
        QString folded;
        std::vector<char> kept;
    };
    struct ThreadSearched {
        std::shared_ptr<const std::vector<qint32>> within;  // the conversation's rows
        QString folded;
        std::shared_ptr<const std::vector<qint32>> kept;
        std::vector<qint32> places;  // of the kept rows in the whole conversation, when it is all of it
    };

    // The rows of the conversation that hold the folded query `q`; only rows `narrower` kept, if given.
    ThreadSearched scanThread(const Convo& convo, const QString& q, const ThreadSearched* narrower) const;

    const PreparedBackup* _data;
    Titled _titled;
    Listed _listed;
    QString _searchKey;
    ConvoList _searched;
    std::deque<Searched> _recent;  // latest first
    std::deque<ThreadSearched> _threadRecent;  // latest first
    QString _rowsKey;
    std::vector<const ItemRow*> _rows;
    QString _countsKey;
    KindCounts _counts;
    std::optional<Category> _allCategory;
    std::vector<Convo> _all;
};

QString dateKey(const std::optional<QDate>& d);

}
