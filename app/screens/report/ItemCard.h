#pragma once

#include "report/PreparedBackup.h"

#include <QDate>
#include <QString>

#include <optional>

namespace tw::report {

// What one item card shows, worked out from its record.
struct ItemCard {
    enum class Leading { MissedCall, OutgoingCall, IncomingCall, Avatar, Notes, Calendar, Safari, None };
    Leading leading = Leading::None;
    QString avatarName;           // Avatar: the stored name
    std::optional<QDate> day;     // Calendar: the event's day
    QString title;                // "—" when empty
    QString detail;               // parts joined with " · "; may be empty
    QString body;                 // notes only
    QString trailing;             // calls: the duration

    // Everything the card shows, as lines of plain text (for selecting and copying).
    QString plainText() const;
};

ItemCard itemCard(const BackupResult& result, const ItemRow& row);

}
