#pragma once

#include "formats/TextCut.h"
#include "report/ConvoLines.h"
#include "report/PairSignature.h"
#include "records/Records.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

namespace tw::report {

// Media kinds as bits, for the kind filter and the counts.
enum KindBit : quint8 {
    kImage = 1,
    kVideo = 2,
    kAudio = 4,
    kFile = 8,
};

quint8 kindBit(MediaKind kind);

// One SMS or WhatsApp record with what the filters need, computed once when the backup is read.
// 32 bytes: the record's address carries its category, its direction and whether its text is its
// own, and the handle's id shares its word with the kind bits.
struct MessageRow {
    MessageRow() = default;
    explicit MessageRow(const SmsRecord* r) : _record(reinterpret_cast<quintptr>(r) | sentBit(r->direction)) {}
    explicit MessageRow(const WhatsappRecord* r)
        : _record(reinterpret_cast<quintptr>(r) | kWhatsappBit | sentBit(r->direction))
    {
    }

    const SmsRecord* sms() const { return isWhatsapp() ? nullptr : reinterpret_cast<const SmsRecord*>(address()); }
    const WhatsappRecord* whatsapp() const
    {
        return isWhatsapp() ? reinterpret_cast<const WhatsappRecord*>(address()) : nullptr;
    }

    qint64 civil = -1;   // RecordDate packing, -1 without a date
    qint32 convo = -1;   // index of its conversation in MessageSet::convos
    qint32 slot = -1;    // its folded text's slot in MessageSet::folded
    qint32 nameId = -1;  // index in its conversation's names, -1 without a name

    // Index among its conversation's distinct non-empty handles, -1 without a handle.
    qint32 handleId() const { return qint32(_handleKinds & kHandleMask) - 1; }
    void setHandleId(qint32 id) { _handleKinds = (_handleKinds & ~kHandleMask) | (quint32(id + 1) & kHandleMask); }
    // KindBit values of its media.
    quint8 kinds() const { return quint8(_handleKinds >> kKindShift); }
    void setKinds(quint8 bits) { _handleKinds = (_handleKinds & kHandleMask) | (quint32(bits) << kKindShift); }
    // The text is its own, not a media placeholder.
    bool hasText() const { return !(_record & kPlaceholderBit); }
    void setHasText(bool own) { _record = own ? (_record & ~kPlaceholderBit) : (_record | kPlaceholderBit); }

    const MessageTime& datetime() const { return isWhatsapp() ? whatsapp()->datetime : sms()->datetime; }
    MessageDirection direction() const { return isSent() ? MessageDirection::Sent : MessageDirection::Received; }
    const QString& key() const { return isWhatsapp() ? whatsapp()->chat : sms()->contact; }
    const QString& text() const { return isWhatsapp() ? whatsapp()->text : sms()->text; }
    // The text as bubbles lay it out: cut to kShownTextUnits (search, copy and exports use text()).
    QString shownText() const { return cutAtGrapheme(text(), kShownTextUnits); }
    const MediaList& media() const { return isWhatsapp() ? whatsapp()->media : sms()->media; }
    // Empty texts for fields the record does not carry.
    const QString& handle() const;
    const QString& name() const;
    const QString& number() const;
    bool isSent() const { return _record & kSentBit; }

private:
    static constexpr quintptr kWhatsappBit = 1, kPlaceholderBit = 2, kSentBit = 4, kTagBits = 7;
    static quintptr sentBit(MessageDirection d) { return d == MessageDirection::Sent ? kSentBit : 0; }
    static constexpr quint32 kHandleMask = (1u << 28) - 1;  // ids below 2^28 - 1: more than any row cap
    static constexpr int kKindShift = 28;
    bool isWhatsapp() const { return _record & kWhatsappBit; }
    quintptr address() const { return _record & ~kTagBits; }

    quint32 _handleKinds = 0;
    quintptr _record = 0;
};
static_assert(alignof(SmsRecord) > 7 && alignof(WhatsappRecord) > 7, "the low bits of a record address are tags");
static_assert(sizeof(MessageRow) == 32);

// A conversation as the backup holds it, before any filter.
struct ConvoBase {
    QString key;
    QString foldedKey;
    std::shared_ptr<const std::vector<qint32>> rows;  // indices in MessageSet::rows, oldest first
    QStringList names;                                  // distinct names by id
    qint32 handleCount = 0;
    qint32 firstSlot = 0;  // its rows' texts are slots [firstSlot, firstSlot + rows->size())
    // Its rows' civil times never go back (undated ones first): a day range is then one run of them.
    bool civilSorted = false;
    qint32 signature = -1;  // index in MessageSet::signatures, -1 for a short one
    std::vector<ConvoLine> lines;  // of a long one (kLinedRows messages or more), else none
};

// What the counts per kind need of a block of rows in reader order: the range of their civil
// times and their counts. A date range that takes in a whole block adds its counts, one that misses
// it skips it; only the blocks at its ends are gone through row by row.
struct RowBlock {
    static constexpr size_t kRows = 1024;
    qint64 low = 0, high = 0;  // civil times, -1 for an undated row
    quint32 all = 0, text = 0, image = 0, video = 0, audio = 0, file = 0;
};

// The messages of one messaging category. The folded texts of every message are kept in one
// buffer, conversation after conversation, so a search is one scan.
struct MessageSet {
    Category category = Category::Sms;
    std::vector<MessageRow> rows;  // reader order
    std::vector<ConvoBase> convos; // order in which the keys first appear
    QString folded;                // folded texts, in slot order
    std::vector<qsizetype> slotStart;  // rows + 1 entries
    std::vector<quint32> unitCounts;   // how often each UTF-16 unit occurs in `folded`
    // The pairs of units in the folded texts of each long conversation: a search skips one that
    // cannot hold its text.
    std::vector<PairSignature> signatures;
    std::vector<RowBlock> blocks;  // of `rows`, kRows each (the last one shorter)

    // The length of a row's text in UTF-16 units, without reading the record: folding keeps it.
    qsizetype textUnits(const MessageRow& row) const
    {
        return slotStart[size_t(row.slot) + 1] - slotStart[size_t(row.slot)];
    }
    QStringView foldedText(qint32 row) const
    {
        const qint32 s = rows[size_t(row)].slot;
        return QStringView(folded).mid(slotStart[size_t(s)], slotStart[size_t(s) + 1] - slotStart[size_t(s)]);
    }
};

// One record of an item category (calls, contacts, notes, calendar, Safari, photos).
struct ItemRow {
    Category category;
    qint32 index;        // in the category's vector of BackupResult
    qint64 civil = -1;
    QStringList folded;  // folded values of the searched fields, then the name when the record has one
};

struct ItemSet {
    Category category;
    std::vector<ItemRow> rows;  // newest first by datetime text (contacts: reader order)
};

// A read backup with everything the explorer computes once. Built on the read worker, then moved
// to the UI thread; never changes afterwards, so every row keeps its address.
struct PreparedBackup {
    BackupResult result;
    MessageSet sms;
    MessageSet whatsapp;
    std::vector<ItemSet> items;  // calls, contacts, notes, calendar, safari, photos

    // The messages of a messaging category, else null.
    const MessageSet* messages(Category category) const;
    // The records of an item category, else null.
    const ItemSet* itemSet(Category category) const;
    qsizetype count(Category category) const;
};

std::unique_ptr<PreparedBackup> prepareBackup(BackupResult result);

// The searched fields of an item category, in column order.
QStringList itemFields(const BackupResult& result, Category category, qint32 index);
QString itemDatetime(const BackupResult& result, Category category, qint32 index);


}
