#pragma once

#include <QString>

namespace tw::test {

// The phone owner's card in a backup: names, and the number the owner's WhatsApp messages are sent
// from.
struct OwnerCard {
    QString first;
    QString last;
    QString nickname;
    QString number;  // as the card writes it
};

// Writes a plain backup whose address book holds the owner's card and Zoé Lefèvre's (06 12 34 56
// 78), and whose WhatsApp chat with Zoé has her message `received`, then the owner's `sent`, sent
// from the card's number. Returns the backup folder under {outDir}/backup/.
QString writeOwnerBackup(const QString& outDir, const OwnerCard& owner, const QString& received, const QString& sent);

}
