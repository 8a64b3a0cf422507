/*
 * Turns a backup read into memory into the sets the report lists and searches: message sets for
 * SMS and WhatsApp, item sets for the other six categories. prepareBackup first moves the result
 * to its final place, since message rows refer to the records in it, and then fills the sets on
 * the calling thread and two more. prepareMessages makes two main passes, one in record order to
 * group rows into conversations and number names and handles, and one by conversation to lay the
 * folded texts end to end. Block summaries and packed lines are derived from the finished rows.
 */
#include "report/PreparedBackup.h"

#include "report/RecordDate.h"
#include "report/SearchFold.h"
#include "platform/HugePages.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <thread>

namespace tw::report {

namespace {

const QString& emptyText()
{
    // Static because the accessors return it by reference.
    static const QString empty;
    return empty;
}

quint8 kindBits(const MediaList& media)
{
    // Repeated kinds set the same bit again: two photos and an audio give kImage | kAudio.
    quint8 bits = 0;
    for (const MediaItem& m : media)
        bits |= kindBit(m.kind);
    return bits;
}

// Sums up each run of RowBlock::kRows rows by its date range and counts; the last block may be
// shorter. A row with an image and a video adds to both counts, so the kinds together can exceed
// `all`.
std::vector<RowBlock> rowBlocks(const std::vector<MessageRow>& rows)
{
    std::vector<RowBlock> blocks;
    blocks.reserve((rows.size() + RowBlock::kRows - 1) / RowBlock::kRows);
    for (size_t from = 0; from < rows.size(); from += RowBlock::kRows) {
        RowBlock b;
        b.low = std::numeric_limits<qint64>::max();
        b.high = std::numeric_limits<qint64>::min();
        for (size_t i = from; i < std::min(rows.size(), from + RowBlock::kRows); ++i) {
            const MessageRow& r = rows[i];
            b.low = std::min(b.low, r.civil);
            b.high = std::max(b.high, r.civil);
            ++b.all;
            b.text += r.hasText();
            b.image += bool(r.kinds() & kImage);
            b.video += bool(r.kinds() & kVideo);
            b.audio += bool(r.kinds() & kAudio);
            b.file += bool(r.kinds() & kFile);
        }
        blocks.push_back(b);
    }
    return blocks;
}

// Conversations of this many folded units or more carry a signature: looking through them costs
// far more than checking it.
constexpr qsizetype kSignedUnits = 16384;

// Builds the set of one message category. The rows stay in record order, row i standing for
// records[i]; the order by conversation exists only in the index lists and the slots.
template <class Record>
MessageSet prepareMessages(Category category, const std::vector<Record>& records)
{
    MessageSet set;
    set.category = category;
    reserveLarge(set.rows, records.size());
    set.rows.resize(records.size());
    QHash<QString, qint32> convoOf;
    std::vector<std::vector<qint32>> rowsOf;
    std::vector<qsizetype> unitsOf;  // the length of each conversation's texts
    std::vector<QHash<QString, qint32>> namesOf, handlesOf;
    // The texts in reader order, so that laying them out by conversation need not visit the records
    // again in that scattered order.
    std::vector<QStringView> texts(records.size());
    qsizetype total = 0;

    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        MessageRow& row = set.rows[i];
        row = MessageRow(&r);
        row.civil = recordCivil(r.datetime);
        row.setKinds(kindBits(r.media));
        row.setHasText(hasOwnText(r.text, r.media));
        // A view into the record, which must stay unchanged until the second pass has folded it.
        texts[i] = r.text;
        total += r.text.size();

        const QString& key = row.key();
        auto it = convoOf.constFind(key);
        qint32 c;
        if (it == convoOf.constEnd()) {
            // Conversations are numbered as they first appear, and that number indexes every
            // per-conversation vector here, so all of them grow together. Records of A, B, A give
            // A number 0 with rows 0 and 2, and B number 1 with row 1.
            c = qint32(set.convos.size());
            convoOf.insert(key, c);
            ConvoBase base;
            base.key = key;
            base.foldedKey = searchFold(key);
            set.convos.push_back(std::move(base));
            rowsOf.emplace_back();
            unitsOf.push_back(0);
            namesOf.emplace_back();
            handlesOf.emplace_back();
        } else {
            c = *it;
        }
        row.convo = c;
        rowsOf[size_t(c)].push_back(qint32(i));
        unitsOf[size_t(c)] += r.text.size();
        const QString& name = row.name();
        if (!name.isEmpty()) {
            auto& names = namesOf[size_t(c)];
            auto n = names.constFind(name);
            if (n == names.constEnd()) {
                // The size before the insertion is the id, so ids count from 0 within each
                // conversation and follow the order in which names are appended to it. An empty
                // name gets no id.
                row.nameId = qint32(names.size());
                names.insert(name, row.nameId);
                set.convos[size_t(c)].names.append(name);
            } else {
                row.nameId = *n;
            }
        }
        const QString& handle = row.handle();
        if (!handle.isEmpty()) {
            auto& handles = handlesOf[size_t(c)];
            auto h = handles.constFind(handle);
            if (h == handles.constEnd()) {
                // Numbered per conversation like the names, but only the count of handles is kept
                // in the set.
                row.setHandleId(qint32(handles.size()));
                handles.insert(handle, row.handleId());
            } else {
                row.setHandleId(*h);
            }
        }
    }

    // Folded texts, conversation by conversation.
    set.folded.reserve(total);
    // Folding keeps lengths, so total is the final size and the buffer named here is filled
    // without moving.
    preferHugePages(set.folded.constData(), size_t(total) * sizeof(QChar));
    reserveLarge(set.slotStart, records.size() + 1);
    qint32 slot = 0;
    // Each text is counted and paired while it is fresh from folding: passes over all of them after
    // would read them again from memory.
    set.unitCounts.assign(0x10000, 0);
    // One builder serves all conversations, as take clears it. Texts are added one by one, so no
    // pair spans two messages.
    PairSignature::Builder pairs;
    for (size_t c = 0; c < set.convos.size(); ++c) {
        ConvoBase& base = set.convos[c];
        // Slots run on through a conversation: with rows 0 and 2 in the first and row 1 in the
        // second, these rows get slots 0, 1 and 2.
        base.firstSlot = slot;
        base.handleCount = qint32(handlesOf[c].size());
        qint64 lastCivil = std::numeric_limits<qint64>::min();
        base.civilSorted = true;
        // Folding keeps the lengths: a long conversation is known before its texts are folded.
        const bool sign = unitsOf[c] >= kSignedUnits;
        for (qint32 r : rowsOf[c]) {
            MessageRow& row = set.rows[size_t(r)];
            const qsizetype at = set.folded.size();
            set.slotStart.push_back(at);
            row.slot = slot++;
            appendSearchFold(set.folded, texts[size_t(r)]);
            const QStringView folded = QStringView(set.folded).sliced(at);
            for (QChar u : folded)
                ++set.unitCounts[u.unicode()];
            if (sign)
                pairs.add(folded);
            // Equal dates keep the flag, while one row dated before its predecessor clears it for
            // good. The first row passes because lastCivil starts at the minimum.
            base.civilSorted = base.civilSorted && row.civil >= lastCivil;
            lastCivil = row.civil;
        }
        // This empties rowsOf[c], so the loop over it has to be finished; later steps read the
        // list from the base.
        base.rows = std::make_shared<const std::vector<qint32>>(std::move(rowsOf[c]));
        if (sign) {
            // Taken before the push, so it is the index of the signature about to be added.
            base.signature = qint32(set.signatures.size());
            set.signatures.push_back(pairs.take());
        }
    }
    // One entry past the last slot lets each text end where the next begins: lengths 5, 0 and 3
    // give 0, 5, 5, 8.
    set.slotStart.push_back(set.folded.size());
    // Needs the dates, kinds and text flags of all rows, so it follows the first pass.
    set.blocks = rowBlocks(set.rows);
    for (ConvoBase& base : set.convos)
        if (qsizetype(base.rows->size()) >= kLinedRows)
            base.lines = convoLines(set, *base.rows);
    return set;
}

template <class Record>
ItemSet prepareItems(const BackupResult& result, Category category, const std::vector<Record>& records)
{
    ItemSet set;
    set.category = category;
    set.rows.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        // The index keeps the record's position, which the sort below would otherwise lose.
        ItemRow row{category, qint32(i), kNoDate, {}};
        QStringList fields = itemFields(result, category, qint32(i));
        for (QString& f : fields)
            f = searchFold(f);
        row.folded = std::move(fields);
        row.civil = recordCivil(itemDatetime(result, category, qint32(i)));
        set.rows.push_back(std::move(row));
    }
    // Sorts descending by the datetime text itself, not by civil. An empty text is the smallest,
    // so undated records go last, and equal ones keep their record order. Contacts have no
    // datetime and stay as read.
    if (category != Category::Contacts) {
        std::stable_sort(set.rows.begin(), set.rows.end(), [&](const ItemRow& a, const ItemRow& b) {
            return itemDatetime(result, category, a.index) > itemDatetime(result, category, b.index);
        });
    }
    return set;
}

const QString& optText(const std::optional<QString>& v)
{
    return v ? *v : emptyText();
}

const QString& optText(const OptionalText& v)
{
    return v ? *v : emptyText();
}

}

// WhatsApp records have no handle field and give the empty text; otherwise the reference points
// into the record and lives no longer than it.
const QString& MessageRow::handle() const
{
    return isWhatsapp() ? emptyText() : sms()->handle;
}

const QString& MessageRow::name() const
{
    return optText(isWhatsapp() ? whatsapp()->name : sms()->name);
}

const QString& MessageRow::number() const
{
    return isWhatsapp() ? optText(whatsapp()->number) : emptyText();
}


quint8 kindBit(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Image: return kImage;
    case MediaKind::Video: return kVideo;
    case MediaKind::Audio: return kAudio;
    case MediaKind::File: break;
    }
    return kFile;
}

// The texts prepareItems folds, in a fixed order per category. Fields left out here, such as a
// contact's organisation or a photo's dimensions, do not reach the folded texts. The index is not
// checked and must lie within the category's vector.
QStringList itemFields(const BackupResult& r, Category category, qint32 i)
{
    const size_t k = size_t(i);
    switch (category) {
    case Category::Calls: {
        const CallRecord& c = r.calls[k];
        return {c.datetime, directionWord(c.direction), c.number, c.duration, optText(c.name)};
    }
    case Category::Contacts: {
        const ContactRecord& c = r.contacts[k];
        return {c.name, c.phones, c.emails};
    }
    case Category::Notes: {
        const NoteRecord& n = r.notes[k];
        return {n.datetime, n.title, n.body};
    }
    case Category::Calendar: {
        const CalendarRecord& e = r.calendar[k];
        return {e.datetime, e.title, e.location};
    }
    case Category::Safari: {
        const SafariRecord& s = r.safari[k];
        return {s.datetime, s.title, s.url};
    }
    case Category::Photos: {
        const PhotoRecord& p = r.photos[k];
        return {p.datetime, p.filename, p.type, p.geo};
    }
    case Category::Sms:
    case Category::Whatsapp:
        break;
    }
    return {};
}

// Also the sort key of prepareItems; a category without a date of its own gives an empty text.
QString itemDatetime(const BackupResult& r, Category category, qint32 i)
{
    const size_t k = size_t(i);
    switch (category) {
    case Category::Calls: return r.calls[k].datetime;
    case Category::Notes: return r.notes[k].datetime;
    case Category::Calendar: return r.calendar[k].datetime;
    case Category::Safari: return r.safari[k].datetime;
    case Category::Photos: return r.photos[k].datetime;
    case Category::Contacts:
    case Category::Sms:
    case Category::Whatsapp:
        break;
    }
    return {};
}

const MessageSet* PreparedBackup::messages(Category category) const
{
    if (category == Category::Sms)
        return &sms;
    if (category == Category::Whatsapp)
        return &whatsapp;
    return nullptr;
}

const ItemSet* PreparedBackup::itemSet(Category category) const
{
    for (const ItemSet& s : items)
        if (s.category == category)
            return &s;
    return nullptr;
}

qsizetype PreparedBackup::count(Category category) const
{
    // The two lookups never both succeed: messages answers for Sms and Whatsapp alone, and the
    // item sets cover the other categories.
    if (const MessageSet* m = messages(category))
        return qsizetype(m->rows.size());
    if (const ItemSet* s = itemSet(category))
        return qsizetype(s->rows.size());
    return 0;
}

std::unique_ptr<PreparedBackup> prepareBackup(BackupResult result)
{
    auto p = std::make_unique<PreparedBackup>();
    // Has to come before any row is made, since rows keep the addresses of records; from here on
    // r, not the parameter, holds the data.
    p->result = std::move(result);
    const BackupResult& r = p->result;
    // The three parts read the records and each fills only its own member.
    std::thread whatsapp([&] { p->whatsapp = prepareMessages(Category::Whatsapp, r.whatsapp); });
    // The item sets share one thread because they are all pushed into the same vector, which also
    // fixes their order.
    std::thread items([&] {
        p->items.push_back(prepareItems(r, Category::Calls, r.calls));
        p->items.push_back(prepareItems(r, Category::Contacts, r.contacts));
        p->items.push_back(prepareItems(r, Category::Notes, r.notes));
        p->items.push_back(prepareItems(r, Category::Calendar, r.calendar));
        p->items.push_back(prepareItems(r, Category::Safari, r.safari));
        p->items.push_back(prepareItems(r, Category::Photos, r.photos));
    });
    p->sms = prepareMessages(Category::Sms, r.sms);
    // Both threads write through p and read r by reference, so p is complete only after the two
    // joins.
    whatsapp.join();
    items.join();
    return p;
}

}
