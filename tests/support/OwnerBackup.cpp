/*
 * Builds an unencrypted backup folder with two databases, WhatsApp and the address book, around
 * one owner's card. Each helper reserves its file in the BackupBuilder, then creates the schema
 * and rows there. The owner's number links the two: the card keeps it as written, while the
 * WhatsApp rows carry it reduced to an international JID. The manifest database is written last,
 * once both files are reserved.
 */
#include "support/OwnerBackup.h"

#include "support/BackupBuilder.h"
#include "support/CategoryFixtures.h"

#include <QDir>

namespace tw::test {

namespace {

// An empty name is stored as SQL NULL, not as an empty string.
QVariant orNull(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

void addContacts(BackupBuilder& b, const OwnerCard& owner)
{
    FixtureDb db(b.reserveFile(where::homeDomain, where::addressBookDb));
    db.exec(schema::addressBook());
    const QString person = QStringLiteral("INSERT INTO ABPerson (First, Last, Nickname, Kind) VALUES (?, ?, ?, 0)");
    const QString value = QStringLiteral("INSERT INTO ABMultiValue (record_id, property, value) VALUES (?, 3, ?)");
    db.run(person, {QStringLiteral("Zoé"), QStringLiteral("Lefèvre"), QVariant()});
    // lastRowId() must be read right after the person's insert: it is the key that ties the number
    // to its card.
    db.run(value, {db.lastRowId(), QStringLiteral("06 12 34 56 78")});
    db.run(person, {orNull(owner.first), orNull(owner.last), orNull(owner.nickname)});
    db.run(value, {db.lastRowId(), owner.number});
}

void addWhatsapp(BackupBuilder& b, const OwnerCard& owner, const QString& received, const QString& sent)
{
    FixtureDb db(b.reserveFile(where::whatsappDomain, where::whatsappDb));
    db.exec(schema::whatsapp());
    // Keeps the digits alone, then swaps a leading 0 for 33: "06 12 34 56 78" gives 0612345678,
    // then 33612345678. A card written "+33 6 12 34 56 78" gives the same digits at once.
    QString digits;
    for (QChar c : owner.number)
        if (c.isDigit())
            digits += c;
    // A French card number without its country code.
    if (digits.startsWith(u'0'))
        digits = QStringLiteral("33") + digits.mid(1);
    const QString meJid = digits + QStringLiteral("@s.whatsapp.net");
    const QString zoeJid = QStringLiteral("33612345678@s.whatsapp.net");
    db.run(QStringLiteral("INSERT INTO ZWACHATSESSION (Z_PK, Z_ENT, ZSESSIONTYPE, ZCONTACTJID, ZPARTNERNAME) VALUES (1, 4, 0, ?, ?)"),
           {zoeJid, QStringLiteral("Zoé Lefèvre")});
    const QString message = QStringLiteral("INSERT INTO ZWAMESSAGE (Z_PK, Z_ENT, ZISFROMME, ZMESSAGETYPE, ZCHATSESSION, "
                                           "ZMESSAGEDATE, ZFROMJID, ZTOJID, ZTEXT) VALUES (?, 9, ?, 0, 1, ?, ?, ?, ?)");
    // Both messages belong to session 1, inserted above. The sender and recipient JIDs change
    // places with ZISFROMME, and the owner's reply comes two minutes after the message received.
    db.run(message, {1, 0, appleParis(2024, 3, 5, 14, 20), zoeJid, meJid, received});
    db.run(message, {2, 1, appleParis(2024, 3, 5, 14, 22), meJid, zoeJid, sent});
}

}

QString writeOwnerBackup(const QString& outDir, const OwnerCard& owner, const QString& received, const QString& sent)
{
    const QString dir = QDir(outDir).filePath(QStringLiteral("backup/00008110-00AB12CD34EF5672"));
    QDir(dir).removeRecursively();
    BackupBuilder b(dir);
    b.writeInfoPlist(QStringLiteral("iPhone"), QStringLiteral("17.4.1"), QStringLiteral("iPhone14,2"),
                     QStringLiteral("2024-11-02T09:15:00Z"));
    b.writeManifestPlist(false);
    addWhatsapp(b, owner, received, sent);
    addContacts(b, owner);
    b.writeManifestDb();
    return dir;
}

}
