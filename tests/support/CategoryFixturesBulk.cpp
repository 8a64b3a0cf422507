/*
 * Generates large message and photo databases by formula, so the same count gives the same rows.
 * Both functions open a database at a path reserved in the builder, create the schema, and insert
 * through prepared statements inside one transaction, which spares SQLite a commit per row.
 * Message media exist as rows only, while photos also get a small file each.
 */
#include "CategoryFixtures.h"

#include "BackupBuilder.h"

namespace tw::test {

void addWhatsappBulk(BackupBuilder& b, qint64 messages)
{
    FixtureDb db(b.reserveFile(where::whatsappDomain, where::whatsappDb));
    db.exec(schema::whatsapp());
    db.exec(u"BEGIN"_qs);
    const int chats = 40;
    for (int c = 1; c <= chats; ++c) {
        const bool group = c % 8 == 0;
        const QString jid = group ? u"1203630412345%1@g.us"_qs.arg(c, 5, 10, QLatin1Char('0'))
                                  : u"336%1@s.whatsapp.net"_qs.arg(10000000 + c * 7919);
        db.run(u"INSERT INTO ZWACHATSESSION (Z_PK, ZSESSIONTYPE, ZCONTACTJID, ZPARTNERNAME) VALUES (?, ?, ?, ?)"_qs,
               {c, group ? 1 : 0, jid, group ? u"Groupe %1"_qs.arg(c) : u"Contact %1"_qs.arg(c)});
    }
    auto media = db.prepare(u"INSERT INTO ZWAMEDIAITEM (Z_PK, ZMOVIEDURATION, ZMEDIALOCALPATH) VALUES (?, ?, ?)"_qs);
    auto message = db.prepare(u"INSERT INTO ZWAMESSAGE (Z_PK, ZISFROMME, ZMESSAGETYPE, ZCHATSESSION, ZMEDIAITEM, "
                              "ZMESSAGEDATE, ZTEXT) VALUES (?, ?, ?, ?, ?, ?, ?)"_qs);
    const double start = appleParis(2019, 1, 1, 8, 0);
    qint64 mediaPk = 0;
    for (qint64 i = 1; i <= messages; ++i) {
        const int chat = int(1 + i % chats);
        const bool withMedia = i % 5 == 0;
        // Voice needs a multiple of both 5 and 3. Message 15 is voice in chat 16, with media row 3
        // and path Media/chat16/f/15.opus; message 10 is a jpg.
        const bool voice = withMedia && i % 3 == 0;
        QVariant item;
        if (withMedia) {
            item = ++mediaPk;
            media.run({mediaPk, voice ? 9 : 0,
                       u"Media/chat%1/%2/%3.%4"_qs.arg(chat).arg(i % 16, 0, 16).arg(i).arg(voice ? "opus" : "jpg")});
        }
        message.run({i, int(i % 2), withMedia ? (voice ? 3 : 1) : 0, chat, item, start + double(i) * 97.25,
                     voice ? QVariant() : QVariant(u"Message numéro %1 dans la discussion %2"_qs.arg(i).arg(chat))});
    }
    db.exec(u"COMMIT"_qs);
}

void addPhotosBulk(BackupBuilder& b, qint64 assets)
{
    FixtureDb db(b.reserveFile(where::cameraRollDomain, where::photosDb));
    db.exec(schema::photos());
    db.exec(u"BEGIN"_qs);
    auto insert = db.prepare(u"INSERT INTO ZASSET (Z_PK, ZFAVORITE, ZKIND, ZHEIGHT, ZWIDTH, ZDATECREATED, ZLATITUDE, "
                             "ZLONGITUDE, ZDIRECTORY, ZFILENAME) VALUES (?, ?, ?, 3024, 4032, ?, ?, ?, ?, ?)"_qs);
    const double start = appleParis(2018, 6, 1, 9, 0);
    for (qint64 i = 1; i <= assets; ++i) {
        const bool video = i % 10 == 0;
        // A folder takes 1000 assets: 1000 goes to DCIM/100APPLE and 1001 to DCIM/101APPLE.
        const QString dir = u"DCIM/%1APPLE"_qs.arg(100 + (i - 1) / 1000);
        const QString name = u"IMG_%1.%2"_qs.arg(i, 4, 10, QLatin1Char('0')).arg(video ? "MOV" : "HEIC");
        // Every third asset has no position, written as -180 in both columns.
        const bool located = i % 3 != 0;
        insert.run({i, i % 17 == 0 ? 1 : 0, video ? 1 : 0, start + double(i) * 1800.0,
                    located ? 48.85 + double(i) * 1e-5 : -180.0, located ? 2.35 : -180.0, dir, name});
        b.addFile(where::cameraRollDomain, u"Media/"_qs + dir + u'/' + name, QByteArray::number(i));
    }
    db.exec(u"COMMIT"_qs);
}

}
