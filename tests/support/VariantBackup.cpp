/*
 * Builds an unencrypted backup in which the same few people appear under many spellings, with the
 * list of secrets to look for in it. The address book holds the reference cards, while the SMS and
 * WhatsApp texts vary names, numbers and addresses by accents, case, punctuation and script.
 * variantSecrets() gives the pieces common to these variants, in the form findSecrets() takes. The
 * parts share no constants, so a name or number changed in one place must be changed in the others
 * too.
 */
#include "support/VariantBackup.h"

#include "support/BackupBuilder.h"
#include "support/BackupSmsDb.h"
#include "support/CategoryFixtures.h"

#include <QDateTime>
#include <QDir>

namespace tw::test {

namespace {

// Writes one person row per card, then its phone numbers and e-mail addresses as rows that refer
// to it.
void addContacts(BackupBuilder& b)
{
    FixtureDb db(b.reserveFile(where::homeDomain, where::addressBookDb));
    db.exec(schema::addressBook());
    struct Person {
        QString first, last, nickname, org;
        QList<std::pair<int, QString>> values;  // property (3 phone, 4 e-mail), value
    };
    // The phone numbers follow several layouts: national with spaces, international with spaces,
    // and with hyphens. The SMS handles and WhatsApp JIDs below write the same numbers without
    // separators, so they match only once normalised.
    const QList<Person> people = {
        {QStringLiteral("Zoé"), QStringLiteral("Lefèvre"), QStringLiteral("Zouzou"), QStringLiteral("Atelier Lumière"),
         {{3, QStringLiteral("06 12 34 56 78")}, {4, QStringLiteral("zoe.lefevre@example.fr")}}},
        {QStringLiteral("Hélène"), QStringLiteral("Strauß"), {}, {}, {{3, QStringLiteral("+33 6 98 76 54 32")}}},
        {QStringLiteral("Kate"), QStringLiteral("O'Brien"), QStringLiteral("Katie"), {}, {{3, QStringLiteral("+1 415 555 0199")}}},
        {QStringLiteral("Dima"), QStringLiteral("Ivanov"), {}, {}, {{3, QStringLiteral("+7 916 123-45-67")}}},
    };
    for (const Person& p : people) {
        // A missing nickname or organization is stored as NULL, not as an empty string.
        db.run(QStringLiteral("INSERT INTO ABPerson (First, Last, Nickname, Organization, Kind) VALUES (?, ?, ?, ?, 0)"),
               {p.first, p.last, p.nickname.isEmpty() ? QVariant() : QVariant(p.nickname),
                p.org.isEmpty() ? QVariant() : QVariant(p.org)});
        // Kept in a variable because each value insert changes the last row id. The first card has
        // two values, and the second must still refer to the person, not to the first value.
        const qint64 id = db.lastRowId();
        for (const auto& [property, value] : p.values)
            db.run(QStringLiteral("INSERT INTO ABMultiValue (record_id, property, value) VALUES (?, ?, ?)"),
                   {id, property, value});
    }
}

void addSms(BackupBuilder& b)
{
    SmsDbBuilder sms(b.reserveFile(where::homeDomain, QStringLiteral("Library/SMS/sms.db")));
    sms.begin();
    const QDateTime start(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
    // One counter runs through all the conversations, a minute per message, so the order of the
    // calls below sets their age. The eight messages go from 08:00 to 08:07 UTC, the last
    // conversation taking 08:04 to 08:07.
    int minute = 0;
    // Opens a one-to-one chat whose identifier is the handle itself, then adds its messages in
    // list order; `sent` marks the owner's.
    auto conversation = [&](const QString& handle, const QList<std::pair<bool, QString>>& messages) {
        const qint64 h = sms.handle(handle);
        const qint64 chat = sms.chat(handle);
        for (const auto& [sent, text] : messages)
            sms.message(appleNanos(start.addSecs(qint64(minute++) * 60).toString(Qt::ISODate)), text, sent, h, {}, chat);
    };
    // Oldest conversation first: Zoé's is the newest.
    conversation(QStringLiteral("+33698765432"),
                 {{true, QStringLiteral("Bonjour Hélène Strauß, Zoe Lefevre m'a donné ton numéro")},
                  {true, QStringLiteral("Helene STRAUSS ? C'est bien le +33 6 98 76\n54 32 ?")}});
    // This correspondent has no card: the handle is an e-mail address, and the name is found only
    // in the texts and in that address.
    conversation(QStringLiteral("maxime.durand@icloud.com"),
                 {{false, QStringLiteral("Maxime Durand ici, Maxime pour les amis")},
                  {true, QStringLiteral("Ok Durand, je t'écris à maxime.durand@icloud.com")}});
    // One number in several forms: with brackets, in full-width digits, with slashes and in
    // Arabic-Indic digits. Each reduces to 0612345678 and so contains the suffix 612345678. The
    // last message also brings a number and an address that belong to no card.
    conversation(QStringLiteral("+33612345678"),
                 {{false, QStringLiteral("Salut, c'est Zoe ! Mon numéro : (06) 12 34 56 78, ou ０６１２３４５６７８.")},
                  {true, QStringLiteral("Merci ZOE LEFEVRE. Zouzou, tu passes à l'Atelier Lumiere ?")},
                  {false, QStringLiteral("PREUVE : écris à ZOE.LEFEVRE@EXAMPLE.FR ou appelle le 06/12/34/56/78")},
                  {false, QStringLiteral("Mon collègue : +1 (212) 555-0142, paul.girard@example.org, ٠٦١٢٣٤٥٦٧٨")}});
    sms.commit();
    sms.close();
}

// Writes two chats, then the names their contacts chose for themselves, then messages that use
// both kinds of name.
void addWhatsapp(BackupBuilder& b)
{
    FixtureDb db(b.reserveFile(where::whatsappDomain, where::whatsappDb));
    db.exec(schema::whatsapp());
    const QString kateJid = QStringLiteral("14155550199@s.whatsapp.net");
    const QString dimaJid = QStringLiteral("79161234567@s.whatsapp.net");
    const QString meJid = QStringLiteral("33600000001@s.whatsapp.net");
    const QString chat = QStringLiteral("INSERT INTO ZWACHATSESSION (Z_PK, Z_ENT, ZSESSIONTYPE, ZCONTACTJID, ZPARTNERNAME) "
                                        "VALUES (?, 4, 0, ?, ?)");
    db.run(chat, {1, kateJid, QStringLiteral("Kate O'Brien")});
    db.run(chat, {2, dimaJid, QStringLiteral("Dima Ivanov")});
    // The push name differs from the partner name of the same JID, so each contact has a second
    // name that the address book does not give, one of them in Cyrillic.
    const QString push = QStringLiteral("INSERT INTO ZWAPROFILEPUSHNAME (ZJID, ZPUSHNAME) VALUES (?, ?)");
    db.run(push, {kateJid, QStringLiteral("Katie Bee")});
    db.run(push, {dimaJid, QStringLiteral("Дмитрий")});
    struct Message {
        int chat;
        bool fromMe;
        QString from, to, text;
    };
    // `chat` is the key of a session inserted above, 1 or 2. The surname with an apostrophe is
    // written here with a curly one and with none.
    const QList<Message> messages = {
        {1, true, meJid, kateJid, QStringLiteral("Hi Kate! Are the OBrien kids coming? Ask O’Brien, or Katie Bee")},
        {1, true, meJid, kateJid, QStringLiteral("Call me back on +1 (415) 555-0199")},
        {2, false, dimaJid, meJid, QStringLiteral("Привет! Я Дмитрий")},
        {2, true, meJid, dimaJid, QStringLiteral("Привет Дмитрий, Dima IVANOV, +7 (916) 123-45-67 ?")},
    };
    // The counter is both primary key and day: message 1 falls on 11 February at noon and message
    // 4 on 14 February, all before the first SMS of 1 March.
    int pk = 0;
    for (const Message& m : messages) {
        ++pk;
        db.run(QStringLiteral("INSERT INTO ZWAMESSAGE (Z_PK, Z_ENT, ZISFROMME, ZMESSAGETYPE, ZCHATSESSION, ZMESSAGEDATE, "
                              "ZFROMJID, ZTOJID, ZTEXT) VALUES (?, 9, ?, 0, ?, ?, ?, ?, ?)"),
               {pk, m.fromMe ? 1 : 0, m.chat, appleParis(2024, 2, 10 + pk, 12, 0), m.from, m.to, m.text});
    }
}

}

QString writeVariantBackup(const QString& outDir)
{
    const QString dir = QDir(outDir).filePath(QStringLiteral("backup/00008110-00AB12CD34EF5671"));
    // Clears the folder of an earlier run before the builder fills it again.
    QDir(dir).removeRecursively();
    BackupBuilder b(dir);
    b.writeInfoPlist(QStringLiteral("iPhone"), QStringLiteral("17.4.1"), QStringLiteral("iPhone14,2"),
                     QStringLiteral("2024-11-02T09:15:00Z"));
    b.writeManifestPlist(false);
    addSms(b);
    addWhatsapp(b);
    addContacts(b);
    b.writeManifestDb();
    return dir;
}

// Names are listed in pieces, so that one is found even when it stands alone or inside an e-mail
// address. Case and accents do not matter, as findSecrets() folds them, but folding does not
// transliterate: the Cyrillic name needs an entry of its own. Of the surname with an apostrophe,
// only the part after it is listed, which every spelling contains. Numbers are their last nine
// digits, which drops the country code or leading 0: 14155550199 gives 155550199.
SecretSheet variantSecrets()
{
    return {{QStringLiteral("Zoe"), QStringLiteral("Lefevre"), QStringLiteral("Zouzou"), QStringLiteral("Atelier"),
             QStringLiteral("Lumiere"), QStringLiteral("Helene"), QStringLiteral("Strauss"), QStringLiteral("Strauß"),
             QStringLiteral("Maxime"), QStringLiteral("Durand"), QStringLiteral("icloud"), QStringLiteral("Kate"),
             QStringLiteral("Katie"), QStringLiteral("Brien"), QStringLiteral("Dima"), QStringLiteral("Ivanov"),
             QStringLiteral("Дмитрий"), QStringLiteral("girard"), QStringLiteral("example")},
            {QStringLiteral("612345678"), QStringLiteral("698765432"), QStringLiteral("155550199"),
             QStringLiteral("161234567"), QStringLiteral("125550142")}};
}

}
