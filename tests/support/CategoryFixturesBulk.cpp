#include "CategoryFixtures.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace tw::test {

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path).toStdString());
    return f.readAll();
}

}

QList<FixtureFile> whatsappBulk(const QString& workDir, int messages)
{
    QDir().mkpath(workDir);
    const QString path = QDir(workDir).filePath(u"ChatStorage-bulk.sqlite"_qs);
    const int chats = 40;
    {
        FixtureDb db(path);
        db.exec(schema::whatsapp());
        db.exec(u"BEGIN"_qs);
        for (int c = 1; c <= chats; ++c) {
            const bool group = c % 8 == 0;
            const QString jid = group ? u"1203630412345%1@g.us"_qs.arg(c, 5, 10, QLatin1Char('0'))
                                      : u"336%1@s.whatsapp.net"_qs.arg(10000000 + c * 7919);
            db.run(u"INSERT INTO ZWACHATSESSION (Z_PK, ZSESSIONTYPE, ZCONTACTJID, ZPARTNERNAME) VALUES (?, ?, ?, ?)"_qs,
                   {c, group ? 1 : 0, jid, group ? u"Groupe %1"_qs.arg(c) : u"Contact %1"_qs.arg(c)});
        }
        const double start = appleSeconds(2019, 1, 1, 8, 0);
        int mediaPk = 0;
        for (int i = 1; i <= messages; ++i) {
            const int chat = 1 + i % chats;
            const bool withMedia = i % 5 == 0;
            const int type = withMedia ? (i % 3 == 0 ? 3 : 1) : 0;
            QVariant media;
            if (withMedia) {
                media = ++mediaPk;
                db.run(u"INSERT INTO ZWAMEDIAITEM (Z_PK, ZMOVIEDURATION, ZMEDIALOCALPATH) VALUES (?, ?, ?)"_qs,
                       {mediaPk, type == 3 ? 9 : 0,
                        u"Media/chat%1/%2/%3.%4"_qs.arg(chat).arg(i % 16, 0, 16).arg(i).arg(type == 3 ? "opus" : "jpg")});
            }
            db.run(u"INSERT INTO ZWAMESSAGE (Z_PK, ZISFROMME, ZMESSAGETYPE, ZCHATSESSION, ZMEDIAITEM, ZMESSAGEDATE, "
                   "ZFROMJID, ZTOJID, ZTEXT) VALUES (?, ?, ?, ?, ?, ?, NULL, NULL, ?)"_qs,
                   {i, i % 2, type, chat, media, start + i * 97.25,
                    withMedia && type == 3 ? QVariant() : QVariant(u"Message numéro %1 dans la discussion %2"_qs.arg(i).arg(chat))});
        }
        db.exec(u"COMMIT"_qs);
    }
    return {{where::whatsappDomain, where::whatsappDb, readAll(path)}};
}

QList<FixtureFile> photosBulk(const QString& workDir, int assets)
{
    QDir().mkpath(workDir);
    const QString path = QDir(workDir).filePath(u"Photos-bulk.sqlite"_qs);
    QList<FixtureFile> files;
    files.reserve(assets + 1);
    {
        FixtureDb db(path);
        db.exec(schema::photos());
        db.exec(u"BEGIN"_qs);
        const double start = appleSeconds(2018, 6, 1, 9, 0);
        for (int i = 1; i <= assets; ++i) {
            const bool video = i % 10 == 0;
            const QString dir = u"DCIM/%1APPLE"_qs.arg(100 + (i - 1) / 1000);
            const QString name = u"IMG_%1.%2"_qs.arg(i, 4, 10, QLatin1Char('0')).arg(video ? "MOV" : "HEIC");
            db.run(u"INSERT INTO ZASSET (Z_PK, ZFAVORITE, ZKIND, ZHEIGHT, ZWIDTH, ZDATECREATED, ZLATITUDE, ZLONGITUDE, "
                   "ZDIRECTORY, ZFILENAME) VALUES (?, ?, ?, 3024, 4032, ?, ?, ?, ?, ?)"_qs,
                   {i, i % 17 == 0 ? 1 : 0, video ? 1 : 0, start + i * 1800.0, i % 3 ? 48.85 + i * 1e-5 : -180.0,
                    i % 3 ? 2.35 : -180.0, dir, name});
            files.append({where::cameraRollDomain, u"Media/"_qs + dir + u"/"_qs + name, QByteArray::number(i)});
        }
        db.exec(u"COMMIT"_qs);
    }
    files.prepend({where::cameraRollDomain, where::photosDb, readAll(path)});
    return files;
}

}
