#pragma once

#include "formats/TextCut.h"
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
struct MessageRow {
    const SmsRecord* sms = nullptr;
    const WhatsappRecord* whatsapp = nullptr;
    qint64 civil = -1;    // RecordDate packing, -1 without a date
    qint32 convo = -1;    // index of its conversation in MessageSet::convos
    qint32 nameId = -1;   // index in its conversation's names, -1 without a name
    qint32 handleId = -1; // index among its conversation's distinct non-empty handles
    quint8 kinds = 0;
    bool hasText = true;  // the text is its own, not a media placeholder

    const QString& datetime() const { return sms ? sms->datetime : whatsapp->datetime; }
    MessageDirection direction() const { return sms ? sms->direction : whatsapp->direction; }
    const QString& key() const { return sms ? sms->contact : whatsapp->chat; }
    const QString& text() const { return sms ? sms->text : whatsapp->text; }
    // The text as bubbles lay it out: cut to kShownTextUnits (search, copy and exports use text()).
    QString shownText() const { return cutAtGrapheme(text(), kShownTextUnits); }
    const MediaList& media() const { return sms ? sms->media : whatsapp->media; }
    // Empty texts for fields the record does not carry.
    const QString& handle() const;
    const QString& name() const;
    const QString& number() const;
    bool isSent() const;
};

// A conversation as the backup holds it, before any filter.
struct ConvoBase {
    QString key;
    QString foldedKey;
    std::shared_ptr<const std::vector<qint32>> rows;  // indices in MessageSet::rows, oldest first
    QStringList names;                                  // distinct names by id
    qint32 handleCount = 0;
    qint32 firstSlot = 0;  // its rows' texts are slots [firstSlot, firstSlot + rows->size())
};

// The messages of one messaging category. The folded texts of every message are kept in one
// buffer, conversation after conversation, so a search is one scan.
struct MessageSet {
    Category category = Category::Sms;
    std::vector<MessageRow> rows;  // reader order
    std::vector<ConvoBase> convos; // order in which the keys first appear
    QString folded;                // folded texts, in slot order
    std::vector<qsizetype> slotStart;  // rows + 1 entries
    std::vector<qint32> slotOf;        // row index -> slot
    std::vector<quint32> unitCounts;   // how often each UTF-16 unit occurs in `folded`

    QStringView foldedText(qint32 row) const
    {
        const qint32 s = slotOf[size_t(row)];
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
