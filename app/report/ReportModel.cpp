/*
 * Filters and searches a prepared backup and keeps the latest answers. Conversations pass through
 * three stages: the date range with titles, then the kind filter with sorting and packing for
 * search, then the query. Each stage is cached under a key of the filters it depends on, so a
 * typed letter redoes the last stage alone. The search answer holds pointers into the listed
 * conversations, so that stage runs first. Searches scan the shared folded texts, on several
 * threads when there is much to scan, and start from a recent answer where one fits. Item rows and
 * kind counts have their own caches.
 */
#include "report/ReportModel.h"

#include "l10n/Catalog.h"
#include "platform/ParallelParts.h"
#include "report/RecordDate.h"
#include "report/SearchFold.h"
#include "report/SubstringSearch.h"

#include <algorithm>
#include <deque>
#include <limits>

namespace tw::report {

const QStringList& kindOrder()
{
    static const QStringList kinds = {QStringLiteral("all"),   QStringLiteral("text"),  QStringLiteral("audio"),
                                      QStringLiteral("image"), QStringLiteral("video"), QStringLiteral("file")};
    return kinds;
}

KindCounts::KindCounts()
{
    // Each kind starts at zero in bar order, so one without messages still has an entry.
    for (const QString& k : kindOrder())
        _entries.append({k, 0});
}

qint64 KindCounts::count(const QString& kind) const
{
    for (const auto& e : _entries)
        if (e.first == kind)
            return e.second;
    return 0;
}

void KindCounts::add(const QString& kind, qint64 n)
{
    for (auto& e : _entries)
        if (e.first == kind) {
            e.second += n;
            return;
        }
    _entries.append({kind, n});
}

QString dateKey(const std::optional<QDate>& d)
{
    return d ? d->toString(Qt::ISODate) : QStringLiteral("-");
}

namespace {

QString join(std::initializer_list<QString> parts)
{
    QString s;
    for (const QString& p : parts) {
        s += p;
        // The bar after each part, the last included, keeps neighbours apart and lets callers
        // append the kind filter or the query straight to the key.
        s += QLatin1Char('|');
    }
    return s;
}

QString datesKey(const ReportFilters& f)
{
    return join({categoryKey(f.category), dateKey(f.from), dateKey(f.to)});
}


}

// An open end becomes the smallest or largest qint64, so both ends can be compared without a
// further test. With only an end date of 2024-03-05, high is 20240305235959 and low lies even
// below the -1 of undated rows, so code that compares with low directly has to rule those out
// itself.
ReportModel::DateRange::DateRange(const ReportFilters& f)
    : any(f.from || f.to)
    , low(f.from ? civilDayStart(*f.from) : std::numeric_limits<qint64>::min())
    , high(f.to ? civilDayEnd(*f.to) : std::numeric_limits<qint64>::max())
{
}

bool ReportModel::kindMatch(const QString& kindFilter, const MessageRow& row)
{
    if (kindFilter == QLatin1String("all"))
        return true;
    if (kindFilter == QLatin1String("text"))
        return row.hasText();
    // A name that stands for no media kind matches nothing. A message with several kinds of media
    // has several bits set and passes the filter of each.
    const std::optional<MediaKind> kind = mediaKindOf(kindFilter);
    return kind && (row.kinds() & kindBit(*kind));
}

// Builds the display form of one conversation from the rows that passed the date filter, so the
// names shown are those found in these rows. `rows` must not be null and is kept as the same
// pointer: passing the base's own list lets scanThread recognise an unfiltered conversation.
Convo ReportModel::titled(const MessageSet& set, qint32 base, std::shared_ptr<const std::vector<qint32>> rows)
{
    const ConvoBase& b = set.convos[size_t(base)];
    Convo c;
    c.key = b.key;
    c.title = b.key;
    c.set = &set;
    c.base = base;
    c.rowIndex = std::move(rows);
    const std::vector<qint32>& idx = *c.rowIndex;
    const bool sms = set.category == Category::Sms;

    // Distinct handles among these rows.
    qint32 handles = 0;
    if (sms) {
        // The rows are a subset of the base's, so equal length means all of them, and the count
        // made at reading time holds.
        if (idx.size() == b.rows->size()) {
            handles = b.handleCount;
        } else if (b.handleCount > 1) {
            std::vector<bool> seen(size_t(b.handleCount), false);
            for (qint32 r : idx) {
                const qint32 h = set.rows[size_t(r)].handleId();
                if (h >= 0 && !seen[size_t(h)]) {
                    seen[size_t(h)] = true;
                    if (++handles == b.handleCount)
                        break;
                }
            }
        } else {
            handles = b.handleCount;
        }
    }
    const bool group = sms && handles > 1;

    // The first distinct names in order of first appearance (three at most are ever needed).
    QStringList names;
    const qsizetype wanted = group ? 3 : 1;
    if (!b.names.isEmpty()) {
        std::vector<bool> seen(size_t(b.names.size()), false);
        for (qint32 r : idx) {
            const qint32 n = set.rows[size_t(r)].nameId;
            if (n >= 0 && !seen[size_t(n)]) {
                seen[size_t(n)] = true;
                names.append(b.names[n]);
                if (names.size() >= wanted)
                    break;
            }
        }
    }

    // A named conversation shows its name with the key below. Without a name, one outside SMS
    // shows the first number found, unless that only repeats the title.
    if (!group && !names.isEmpty()) {
        c.title = names.first();
        c.subtitle = c.key;
    } else if (!sms) {
        for (qint32 r : idx) {
            const QString& number = set.rows[size_t(r)].number();
            if (!number.isEmpty()) {
                if (number != c.title)
                    c.subtitle = number;
                break;
            }
        }
    } else if (group) {
        if (c.key.startsWith(QLatin1String("chat")) && !names.isEmpty())
            c.title = names.join(QStringLiteral(", "));
        c.subtitle = l10n::tr().reportGroupParticipants(handles);
        c.isGroup = true;
    }
    c.foldedTitle = searchFold(c.title);
    return c;
}

const ReportModel::Titled& ReportModel::titledConvos(const ReportFilters& f)
{
    const QString key = datesKey(f);
    // An empty key marks a cache with nothing in it; datesKey cannot return one, since it has at
    // least its three bars.
    if (_titled.key == key && !_titled.key.isEmpty())
        return _titled;
    _titled.key = key;
    _titled.convos.clear();
    const MessageSet* set = _data ? _data->messages(f.category) : nullptr;
    if (!set)
        return _titled;
    const bool dates = f.hasDates();
    const DateRange range(f);
    for (qint32 b = 0; b < qint32(set->convos.size()); ++b) {
        const ConvoBase& base = set->convos[size_t(b)];
        std::shared_ptr<const std::vector<qint32>> rows = base.rows;
        if (dates && base.civilSorted) {
            // One run of its rows: found by halving, copied only when it is not all of them.
            const std::vector<qint32>& all = *base.rows;
            auto civil = [&](qint32 r) { return set->rows[size_t(r)].civil; };
            // Undated rows hold -1 and come first, so a start of at least 0 leaves them out even
            // when the range has no first day.
            const qint64 low = std::max<qint64>(range.low, 0);
            const auto from = std::partition_point(all.begin(), all.end(), [&](qint32 r) { return civil(r) < low; });
            // Starting at `from` also settles a range whose first day lies after its last: the run
            // is empty and the conversation drops out.
            const auto to = std::partition_point(from, all.end(), [&](qint32 r) { return civil(r) <= range.high; });
            if (from == to)
                continue;
            // Keeping the base's own pointer when all rows are inside lets scanThread take its
            // one-scan path, which goes by pointer equality.
            if (to - from != qsizetype(all.size()))
                rows = std::make_shared<const std::vector<qint32>>(from, to);
        } else if (dates) {
            auto kept = std::make_shared<std::vector<qint32>>();
            for (qint32 r : *base.rows)
                if (range.contains(set->rows[size_t(r)].civil))
                    kept->push_back(r);
            if (kept->empty())
                continue;
            rows = std::move(kept);
        }
        _titled.convos.push_back(titled(*set, b, std::move(rows)));
    }
    return _titled;
}

namespace {

void sortNewestFirst(std::vector<Convo>& convos)
{
    // Needs at least one row in each conversation, the newest being last. Conversations with equal
    // latest times keep the order they came in.
    std::stable_sort(convos.begin(), convos.end(),
                     [](const Convo& a, const Convo& b) { return a.last().datetime() > b.last().datetime(); });
}

}

// Applies the kind filter to the dated conversations, then sorts and packs them. Titles are not
// worked out anew: a conversation filtered down to its images keeps the title its dated rows gave
// it.
const ReportModel::Listed& ReportModel::listedConvos(const ReportFilters& f)
{
    const QString key = datesKey(f) + f.kindFilter;
    if (_listed.key == key && !_listed.key.isEmpty())
        return _listed;
    const Titled& titledList = titledConvos(f);
    _listed.key = key;
    _listed.convos.clear();
    const bool all = f.kindFilter == QLatin1String("all");
    for (const Convo& c : titledList.convos) {
        if (all) {
            _listed.convos.push_back(c);
            continue;
        }
        auto kept = std::make_shared<std::vector<qint32>>();
        for (qint32 r : *c.rowIndex)
            if (kindMatch(f.kindFilter, c.set->rows[size_t(r)]))
                kept->push_back(r);
        if (kept->empty())
            continue;
        Convo k = c;
        k.rowIndex = std::move(kept);
        _listed.convos.push_back(std::move(k));
    }
    // Sorting follows the kind filter because dropping rows can change a conversation's latest
    // message; packing follows the sort because it records positions in the sorted list.
    sortNewestFirst(_listed.convos);
    if (const MessageSet* set = _data ? _data->messages(f.category) : nullptr)
        _listed.pack(*set);
    return _listed;
}

// Lays out what a search needs: two labels per conversation and the stretch of folded text it
// owns. For conversation i the title is label 2i and the key label 2i + 1; a closing entry gives
// the last label its end. The stretches cover whole conversations, whatever the filters removed,
// so scan has to test the row of each hit again.
void ReportModel::Listed::pack(const MessageSet& set)
{
    spans.clear();
    spans.reserve(convos.size());
    labels.clear();
    labelStart.clear();
    labelStart.reserve(2 * convos.size() + 1);
    qsizetype length = 0;
    for (const Convo& c : convos)
        length += c.foldedTitle.size() + set.convos[size_t(c.base)].foldedKey.size();
    labels.reserve(length);
    for (qint32 i = 0; i < qint32(convos.size()); ++i) {
        const Convo& c = convos[size_t(i)];
        const ConvoBase& base = set.convos[size_t(c.base)];
        const size_t first = size_t(base.firstSlot);
        spans.push_back({set.slotStart[first], set.slotStart[first + base.rows->size()], i, c.base, base.signature});
        labelStart.push_back(labels.size());
        labels += c.foldedTitle;
        labelStart.push_back(labels.size());
        labels += base.foldedKey;
    }
    labelStart.push_back(labels.size());
    // The list is newest first, but spans in buffer order let neighbouring conversations be
    // scanned in one go. Each span still carries its place in the list.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
}

namespace {

// Conversations a search looks through, more than this many UTF-16 units of them in all, are looked
// through on several threads.
constexpr qsizetype kParallelUnits = qsizetype(1) << 21;
constexpr size_t kSearchRecent = 8;
// A search over several threads hands them its conversations in pieces, about this many per thread.
constexpr int kPiecesPerThread = 16;

// The length of a conversation's folded texts.
qsizetype unitsOf(const MessageSet& set, const ConvoBase& base)
{
    return set.slotStart[size_t(base.firstSlot) + base.rows->size()] - set.slotStart[size_t(base.firstSlot)];
}

// Calls `hit(k)` for each message k in [from, to) of the conversation (its k-th row) whose folded
// text holds the needle, oldest first, until it returns false. The conversation's texts lie end to
// end, so this is one scan of them.
template <typename Hit>
void eachHolding(const MessageSet& set, const ConvoBase& base, const SubstringSearch& finder, size_t from, size_t to,
                 Hit hit)
{
    // k only moves forward, past empty texts and messages without a hit. With the texts "ab" and
    // "cd" and the needle "bc", the hit at 1 would end at 3, past the first text's end at 2, so it
    // is rejected and the scan goes on from 2.
    const qsizetype m = finder.needle().size();
    const auto& starts = set.slotStart;
    const size_t first = size_t(base.firstSlot);
    const qsizetype end = starts[first + to];
    const QStringView hay = QStringView(set.folded).first(end);
    qsizetype pos = starts[first + from];
    size_t k = from;
    while (pos < end) {
        const qsizetype at = finder.indexIn(hay, pos);
        if (at < 0)
            return;
        while (starts[first + k + 1] <= at)
            ++k;
        if (at + m > starts[first + k + 1]) {
            pos = at + 1;  // runs into the next message
            continue;
        }
        if (!hit(k))
            return;
        // Skips the rest of the message, so it is reported once however often it holds the needle.
        pos = starts[first + k + 1];
    }
}


}

ConvoList ReportModel::search(const Listed& listed, const ReportFilters& f)
{
    ConvoList out;
    if (f.query.isEmpty()) {
        out.reserve(listed.convos.size());
        for (const Convo& c : listed.convos)
            out.push_back(&c);
        return out;
    }
    const std::vector<char>& kept = keptFor(listed, f, searchFold(f.query));
    for (size_t i = 0; i < listed.convos.size(); ++i)
        if (kept[i])
            out.push_back(&listed.convos[i]);
    return out;
}

namespace {

// Among the answers given lately (latest first) that `same` takes for the same rows: the one for the
// folded query `q`, brought to the front, or else the narrowest one a search for `q` can start from
// (a query that holds one typed lately can only keep what that one kept).
template <typename Answer>
struct Recalled {
    bool found = false;  // the front is the answer for `q`
    const Answer* narrowest = nullptr;
};

template <typename Answer, typename Same>
Recalled<Answer> recall(std::deque<Answer>& recent, const QString& q, Same same)
{
    Recalled<Answer> r;
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        if (!same(*it))
            continue;
        if (it->folded == q) {
            // Moves this answer to the front and shifts those before it back by one. `narrowest`
            // may then point at a different answer, so callers must look at `found` first.
            if (it != recent.begin())
                std::rotate(recent.begin(), it, it + 1);
            r.found = true;
            return r;
        }
        // With answers for "he" and "hell" at hand, a search for "hello" starts from "hell".
        if (q.contains(it->folded) && (!r.narrowest || it->folded.size() > r.narrowest->folded.size()))
            r.narrowest = &*it;
    }
    return r;
}

// Keeps an answer first among the recent ones, the oldest beyond their number dropped.
template <typename Answer>
const Answer& remember(std::deque<Answer>& recent, Answer answer)
{
    recent.push_front(std::move(answer));
    if (recent.size() > kSearchRecent)
        recent.pop_back();
    return recent.front();
}

}

const std::vector<char>& ReportModel::keptFor(const Listed& listed, const ReportFilters& f, const QString& q)
{
    // A letter taken back gives its answer again; a letter added looks only through what the
    // query before it kept.
    const Recalled<Searched> r = recall(_recent, q, [&](const Searched& s) { return s.listedKey == listed.key; });
    if (r.found)
        return _recent.front().kept;
    // The scan has to finish before remember runs, as `narrowest` points into the deque that
    // remember changes.
    std::vector<char> kept = scan(listed, f, q, r.narrowest ? &r.narrowest->kept : nullptr);
    return remember(_recent, Searched{listed.key, q, std::move(kept)}).kept;
}

// Returns one flag per listed conversation, set when its title, its key or a message that passes
// the filters holds `q`. `within`, when given, is the answer for a query contained in `q`, and
// conversations it left out are skipped. The cheap tests come first: labels, then signatures, then
// the remaining texts.
std::vector<char> ReportModel::scan(const Listed& listed, const ReportFilters& f, const QString& q,
                                    const std::vector<char>* within) const
{
    const MessageSet* set = _data->messages(f.category);
    const SubstringSearch finder(q, set->unitCounts.data(), set->folded.size());
    const qsizetype m = q.size();
    const DateRange range(f);
    const bool allKinds = f.kindFilter == QLatin1String("all");
    // A char per flag rather than vector<bool>: threads set flags of different conversations at
    // the same time, and packed bits would share memory between them.
    std::vector<char> kept(listed.convos.size(), 0);
    auto considered = [&](qint32 i) { return !within || (*within)[size_t(i)]; };

    // A title or key match settles a conversation at once: one scan of them all.
    {
        const QStringView labels(listed.labels);
        const std::vector<qsizetype>& starts = listed.labelStart;
        qsizetype pos = 0;
        size_t label = 0;
        for (qsizetype at; (at = finder.indexIn(labels, pos)) >= 0;) {
            // Finds the last label that starts at or before the hit, which passes over empty
            // labels. With starts 0, 5, 5 and 9, a hit at 6 gives upper_bound index 3, hence label
            // 2.
            label = size_t(std::upper_bound(starts.begin() + qsizetype(label), starts.end(), at) - starts.begin()) - 1;
            if (at + m > starts[label + 1]) {
                pos = at + 1;  // runs into the next label
                continue;
            }
            // Half the label number is the conversation. After a hit both its labels are done
            // with, and the scan jumps to the next title: a hit in label 2 or 3 settles
            // conversation 1 and goes on at label 4.
            const size_t i = label / 2;
            kept[i] = considered(qint32(i));
            label = 2 * i + 2;
            pos = starts[label];
        }
    }

    // The others are looked through, in the order their texts lie, but for those whose signature
    // lacks a pair of the query.
    const PairSignature wanted = PairSignature::of(q);
    std::vector<const Listed::Span*> todo;
    todo.reserve(listed.spans.size());
    qsizetype units = 0;
    for (const Listed::Span& span : listed.spans) {
        if (kept[size_t(span.listed)] || !considered(span.listed))
            continue;
        // A conversation without a signature cannot be ruled out and is looked through.
        if (span.signature >= 0 && !set->signatures[size_t(span.signature)].mayHold(wanted))
            continue;
        todo.push_back(&span);
        units += span.end - span.start;
    }
    const std::vector<qsizetype>& starts = set->slotStart;
    // Texts of conversations that lie end to end are scanned as one; a hit is then placed in its
    // conversation and its message, and settles the conversation when the message passes the filters.
    auto lookThrough = [&](size_t from, size_t to) {
        const QStringView folded(set->folded);
        size_t j = from;
        while (j < to) {
            size_t runEnd = j + 1;
            // Spans touch when no text between them was left out, so a run never scans the text of
            // a settled or ruled-out conversation.
            while (runEnd < to && todo[runEnd]->start == todo[runEnd - 1]->end)
                ++runEnd;
            // The view ends with the run, so a hit lies in one of its spans and the loop that
            // moves j forward stops inside it.
            const QStringView hay = folded.first(todo[runEnd - 1]->end);
            qsizetype pos = todo[j]->start;
            while (j < runEnd) {
                const qsizetype at = finder.indexIn(hay, pos);
                if (at < 0)
                    break;
                while (todo[j]->end <= at)
                    ++j;
                const Listed::Span& span = *todo[j];
                const ConvoBase& base = set->convos[size_t(span.base)];
                const auto first = starts.begin() + base.firstSlot;
                // `next` is the end of the message that holds the hit. With message bounds 0, 5
                // and 9, a hit at 6 gives the 9, two places after `first`, hence row 2 - 1 = 1 of
                // the conversation.
                const auto next = std::upper_bound(first + 1, first + qsizetype(base.rows->size()) + 1, at);
                if (at + m > *next) {
                    pos = at + 1;  // runs into the next message
                    continue;
                }
                if (range.any || !allKinds) {
                    const MessageRow& r = set->rows[size_t((*base.rows)[size_t(next - first - 1)])];
                    if (!range.contains(r.civil) || !(allKinds || kindMatch(f.kindFilter, r))) {
                        // The message holds the query but fails the date or kind filter. Further
                        // hits in it would fail alike, so the scan goes on with the next message.
                        pos = *next;
                        continue;
                    }
                }
                kept[size_t(span.listed)] = 1;
                pos = span.end;
                ++j;
            }
            j = runEnd;
        }
    };
    const int threads = units < kParallelUnits ? 1 : threadsForAnswers();
    if (threads == 1) {
        lookThrough(0, todo.size());
        return kept;
    }
    // Pieces of about equal length.
    std::vector<size_t> cuts = {0};
    // With 4 threads and 6,400,000 units there are 64 shares of 100,000. A piece closes once it
    // reaches its share, and conversations are not split, so a long one makes a longer piece.
    const qsizetype perPiece = std::max<qsizetype>(1, units / (threads * kPiecesPerThread));
    qsizetype length = 0;
    for (size_t k = 0; k < todo.size(); ++k) {
        length += todo[k]->end - todo[k]->start;
        // The last conversation closes its piece however short it is, or the tail would go
        // unsearched.
        if (length >= perPiece || k + 1 == todo.size()) {
            cuts.push_back(k + 1);
            length = 0;
        }
    }
    // Each conversation lies in one piece, so no two threads write the same flag.
    runPieces(cuts.size() - 1, 1, threads, [&](size_t from, size_t to) {
        for (size_t p = from; p < to; ++p)
            lookThrough(cuts[p], cuts[p + 1]);
    });
    return kept;
}

const ConvoList& ReportModel::convos(const ReportFilters& f)
{
    const Listed& listed = listedConvos(f);
    // The answer points into _listed.convos. The listed key is part of this one, so a list made
    // for other filters is searched anew instead of leaving pointers into the old one.
    const QString key = listed.key + QLatin1Char('|') + f.query;
    if (_searchKey != key) {
        _searched = search(listed, f);
        _searchKey = key;
    }
    return _searched;
}

// Gives the conversation asked for when it is in the current answer, otherwise the first, which is
// the newest; null when the answer is empty. The pointer lasts until the listed conversations are
// rebuilt.
const Convo* ReportModel::openConvo(const ReportFilters& f, const std::optional<QString>& openKey)
{
    const ConvoList& list = convos(f);
    if (list.empty())
        return nullptr;
    if (openKey)
        for (const Convo* c : list)
            if (c->key == *openKey)
                return c;
    return list.front();
}

// Titles the conversations of a category without any filter. They have a cache apart from the
// listed ones, so a call leaves the pointers given by convos valid.
const std::vector<Convo>& ReportModel::allConvos(Category category)
{
    if (_allCategory == category)
        return _all;
    _allCategory = category;
    _all.clear();
    if (const MessageSet* set = _data ? _data->messages(category) : nullptr) {
        for (qint32 b = 0; b < qint32(set->convos.size()); ++b)
            _all.push_back(titled(*set, b, set->convos[size_t(b)].rows));
        sortNewestFirst(_all);
    }
    return _all;
}

bool ReportModel::matchesThread(const Convo& convo, const QString& q, const MessageRow& row) const
{
    if (q.isEmpty() || convo.foldedTitle.contains(q) || convo.set->convos[size_t(convo.base)].foldedKey.contains(q))
        return true;
    // The index comes from the row's address, so `row` has to be the element in the set's own
    // vector, not a copy.
    return convo.set->foldedText(qint32(&row - convo.set->rows.data())).contains(q);
}

std::shared_ptr<const std::vector<qint32>> ReportModel::threadRows(const Convo& convo, const QString& query)
{
    const QString q = searchFold(query);
    if (q.isEmpty() || convo.foldedTitle.contains(q) || convo.set->convos[size_t(convo.base)].foldedKey.contains(q))
        return convo.rowIndex;
    // A query typed lately (a letter taken back, the same query on another refresh) gives the same
    // rows again; a letter added looks only through the rows the query before it kept.
    const Recalled<ThreadSearched> r =
        recall(_threadRecent, q, [&](const ThreadSearched& s) { return s.within == convo.rowIndex; });
    if (r.found)
        return _threadRecent.front().kept;
    // Looking at messages one by one pays only when it skips most of them.
    const ThreadSearched* narrowest = r.narrowest;
    // Of 1000 rows, an earlier answer of 500 is started from, one of 501 is not.
    if (narrowest && narrowest->kept->size() * 2 > convo.rowIndex->size())
        narrowest = nullptr;
    ThreadSearched searched = scanThread(convo, q, narrowest);
    // Answers are recognised by this pointer. Holding a share in the list keeps its address from
    // being reused for other rows while the answer is remembered.
    searched.within = convo.rowIndex;
    searched.folded = q;
    return remember(_threadRecent, std::move(searched)).kept;
}

namespace {

// Rows found by a search, with their places in the conversation when it is looked through whole.
struct Found {
    std::vector<qint32> rows;
    std::vector<qint32> places;
};

// Runs `look(from, to, found)` over [0, count) in pieces, on `threads` threads, and gives what the
// pieces found in their order.
template <typename Look>
Found foundInPieces(size_t count, int threads, Look look)
{
    // At least 1, or a count of zero would divide by zero on the next line. On one thread a single
    // piece takes everything.
    const size_t piece = threads == 1 ? std::max<size_t>(count, 1) : kPieceItems;
    // Each piece has its own slot from the start, so threads need no lock, and joining the slots
    // in order keeps the rows in order. 10 items in pieces of 4 give (10 + 3) / 4 = 3 slots, and
    // the piece starting at 8 writes slot 2.
    std::vector<Found> pieces((count + piece - 1) / piece);
    runPieces(count, piece, threads, [&](size_t from, size_t to) { look(from, to, pieces[from / piece]); });
    Found all;
    for (const Found& found : pieces) {
        all.rows.insert(all.rows.end(), found.rows.begin(), found.rows.end());
        all.places.insert(all.places.end(), found.places.begin(), found.places.end());
    }
    return all;
}

}

// Finds the rows whose text holds `q` by one of three routes, depending on what is known about
// them. Places are filled on the routes that know them, so an answer for filtered rows has none,
// and a later, longer query goes through its row numbers instead. An earlier answer that kept
// nothing has no places either; the second route then walks zero rows.
ReportModel::ThreadSearched ReportModel::scanThread(const Convo& convo, const QString& q,
                                                    const ThreadSearched* narrower) const
{
    const MessageSet& set = *convo.set;
    const SubstringSearch finder(q, set.unitCounts.data(), set.folded.size());
    const ConvoBase& base = set.convos[size_t(convo.base)];
    const int threads = unitsOf(set, base) < kParallelUnits ? 1 : threadsForAnswers();
    Found found;
    if (narrower && !narrower->places.empty()) {
        // Some messages of the whole conversation: their texts are found by their places in it,
        // which lie in order, without reaching for their records.
        const std::vector<qint32>& places = narrower->places;
        const size_t first = size_t(base.firstSlot);
        found = foundInPieces(places.size(), threads, [&](size_t from, size_t to, Found& out) {
            for (size_t i = from; i < to; ++i) {
                const size_t k = size_t(places[i]);
                const qsizetype start = set.slotStart[first + k];
                if (finder.containedIn(QStringView(set.folded).mid(start, set.slotStart[first + k + 1] - start))) {
                    out.rows.push_back((*base.rows)[k]);
                    out.places.push_back(qint32(k));
                }
            }
        });
    } else if (narrower || convo.rowIndex != base.rows) {
        // Some of its messages, each looked at on its own.
        const std::vector<qint32>& rows = narrower ? *narrower->kept : *convo.rowIndex;
        found = foundInPieces(rows.size(), threads, [&](size_t from, size_t to, Found& out) {
            for (size_t k = from; k < to; ++k)
                if (finder.containedIn(set.foldedText(rows[k])))
                    out.rows.push_back(rows[k]);
        });
    } else {
        // The whole conversation: its texts lie end to end, so this is one scan of them.
        found = foundInPieces(base.rows->size(), threads, [&](size_t from, size_t to, Found& out) {
            eachHolding(set, base, finder, from, to, [&](size_t k) {
                out.rows.push_back((*base.rows)[k]);
                out.places.push_back(qint32(k));
                // Goes on after each hit, since the thread needs all its matching rows.
                return true;
            });
        });
    }
    ThreadSearched result;
    result.kept = std::make_shared<const std::vector<qint32>>(std::move(found.rows));
    result.places = std::move(found.places);
    return result;
}

const std::vector<const ItemRow*>& ReportModel::rows(const ReportFilters& f)
{
    const QString key = datesKey(f) + f.query;
    if (_rowsKey == key && !_rowsKey.isEmpty())
        return _rows;
    _rowsKey = key;
    _rows.clear();
    const ItemSet* set = _data ? _data->itemSet(f.category) : nullptr;
    if (!set)
        return _rows;
    const QString q = searchFold(f.query);
    const DateRange range(f);
    for (const ItemRow& row : set->rows) {
        if (!range.contains(row.civil))
            continue;
        if (!q.isEmpty()) {
            bool hit = false;
            // Each field is looked at alone, so a query cannot match across two of them.
            for (const QString& field : row.folded)
                if (field.contains(q)) {
                    hit = true;
                    break;
                }
            if (!hit)
                continue;
        }
        // Pointers into the item set, in its order; they stay valid because a prepared backup does
        // not change.
        _rows.push_back(&row);
    }
    return _rows;
}

const KindCounts& ReportModel::kindCounts(const ReportFilters& f)
{
    // The query and the kind filter are not in the key: the counts depend on category and dates
    // alone.
    const QString key = datesKey(f);
    if (_countsKey == key && !_countsKey.isEmpty())
        return _counts;
    _countsKey = key;
    _counts = KindCounts();
    const MessageSet* set = _data ? _data->messages(f.category) : nullptr;
    if (!set)
        return _counts;
    qint64 all = 0, text = 0, image = 0, video = 0, audio = 0, file = 0;
    const DateRange range(f);
    for (size_t k = 0; k < set->blocks.size(); ++k) {
        const RowBlock& b = set->blocks[k];
        if (range.any && (b.high < range.low || b.low > range.high))
            continue;
        // low is -1 when the block has an undated row. Without the test for 0, a range with no
        // first day, whose low is the smallest qint64, could take in such a block whole and count
        // its undated rows.
        if (!range.any || (b.low >= 0 && b.low >= range.low && b.high <= range.high)) {
            all += b.all;
            text += b.text;
            image += b.image;
            video += b.video;
            audio += b.audio;
            file += b.file;
            continue;
        }
        // Block 2 starts at row 2048; the minimum below stops the last, shorter block at the end
        // of the rows.
        const size_t from = k * RowBlock::kRows;
        for (size_t i = from; i < std::min(set->rows.size(), from + RowBlock::kRows); ++i) {
            const MessageRow& r = set->rows[i];
            if (!range.contains(r.civil))
                continue;
            ++all;
            text += r.hasText();
            // A message counts once for each kind it has, so an image with its own text adds to
            // both, and the kinds can sum to more than `all`.
            image += bool(r.kinds() & kImage);
            video += bool(r.kinds() & kVideo);
            audio += bool(r.kinds() & kAudio);
            file += bool(r.kinds() & kFile);
        }
    }
    // These add to the zero entries the constructor made, so the bar order does not depend on the
    // order of the calls.
    _counts.add(QStringLiteral("all"), all);
    _counts.add(QStringLiteral("text"), text);
    _counts.add(QStringLiteral("audio"), audio);
    _counts.add(QStringLiteral("image"), image);
    _counts.add(QStringLiteral("video"), video);
    _counts.add(QStringLiteral("file"), file);
    return _counts;
}

}
