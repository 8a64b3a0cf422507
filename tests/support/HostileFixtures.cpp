#include "HostileFixtures.h"

#include "BackupBuilder.h"
#include "CategoryFixtures.h"

#include <QFile>

#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace tw::test {

QString withRepeatableKeys(QString schema)
{
    return schema.replace(u"Z_PK INTEGER PRIMARY KEY"_qs, u"Z_PK INTEGER"_qs);
}

void addWhatsappFanOut(BackupBuilder& b, int sessions, int messages)
{
    FixtureDb db(b.reserveFile(where::whatsappDomain, where::whatsappDb));
    db.exec(withRepeatableKeys(schema::whatsapp()));
    db.exec(u"BEGIN"_qs);
    auto session = db.prepare(u"INSERT INTO ZWACHATSESSION (Z_PK, ZCONTACTJID, ZPARTNERNAME) VALUES (1, ?, ?)"_qs);
    for (int i = 0; i < sessions; ++i)
        session.run({u"3361234%1@s.whatsapp.net"_qs.arg(i, 4, 10, QLatin1Char('0')), u"S%1"_qs.arg(i)});
    auto message = db.prepare(u"INSERT INTO ZWAMESSAGE (Z_PK, ZCHATSESSION, ZISFROMME, ZMESSAGETYPE, ZMESSAGEDATE, "
                              "ZTEXT) VALUES (1, 1, 0, 0, ?, ?)"_qs);
    for (int i = 0; i < messages; ++i)
        message.run({double(700000000 + i), u"m%1"_qs.arg(i)});
    db.exec(u"COMMIT"_qs);
}

void addNotesFanOut(BackupBuilder& b, int notes, qsizetype inflatedBytes)
{
    FixtureDb db(b.reserveFile(where::notesDomain, where::notesDb));
    db.exec(withRepeatableKeys(schema::notes()));
    db.exec(u"BEGIN"_qs);
    const QByteArray blob = gzipBytes(QByteArray(inflatedBytes, ' '));
    for (int i = 0; i < notes; ++i) {
        db.run(u"INSERT INTO ZICCLOUDSYNCINGOBJECT (Z_PK, ZTITLE1, ZMODIFICATIONDATE1) VALUES (1, ?, ?)"_qs,
               {u"Note %1"_qs.arg(i), double(700000000 + i)});
        db.run(u"INSERT INTO ZICNOTEDATA (Z_PK, ZNOTE, ZDATA) VALUES (1, 1, ?)"_qs, {blob});
    }
    db.exec(u"COMMIT"_qs);
}

void replaceWithPipe(const QString& path)
{
    QFile::remove(path);
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
}

void replaceWithLink(const QString& path, const QString& target)
{
    QFile::remove(path);
    if (!QFile::link(target, path))
        throw std::runtime_error("symlink failed");
}

}
