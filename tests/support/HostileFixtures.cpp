/*
 * Builds small SQLite databases inside a phone backup whose reading cost lies in joins, views or
 * computed columns, and swaps ordinary files for pipes or links. The database builders reserve a
 * path through the BackupBuilder, create the tables there and fill them. Only the contact and SMS
 * builders also write Info.plist and the manifest, as their last steps; after the others the
 * caller still has to finish the backup.
 */
#include "HostileFixtures.h"

#include "BackupBuilder.h"
#include "BackupSmsDb.h"
#include "CategoryFixtures.h"

#include <QFile>

#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace tw::test {

// Works by plain text replacement, so a key column spelled or spaced differently in the schema
// stays a primary key, and repeated inserts of key 1 would then fail.
QString withRepeatableKeys(QString schema)
{
    return schema.replace(u"Z_PK INTEGER PRIMARY KEY"_qs, u"Z_PK INTEGER"_qs);
}

void addWhatsappFanOut(BackupBuilder& b, int sessions, int messages)
{
    FixtureDb db(b.reserveFile(where::whatsappDomain, where::whatsappDb));
    db.exec(withRepeatableKeys(schema::whatsapp()));
    // One transaction spans both loops; otherwise SQLite would commit after every insert, which is
    // slow for large counts.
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

namespace {

// `tables` runs before the view is made and may be empty. SQLite only stores a view's SELECT when
// creating it, so even an endless `source` costs nothing here and starts running when someone
// reads CalendarItem.
void calendarWithItemView(BackupBuilder& b, const QString& tables, const QString& source)
{
    FixtureDb db(b.reserveFile(where::homeDomain, where::calendarDb));
    db.exec(u"CREATE TABLE Calendar (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT);"
            "CREATE TABLE Location (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT);"_qs + tables);
    db.exec(u"CREATE VIEW CalendarItem AS "_qs + source);
}

}

void addCalendarRecursiveView(BackupBuilder& b)
{
    // UNION ALL without a LIMIT keeps adding n + 1, so a reader gets row after row and must stop
    // by itself.
    calendarWithItemView(b, {}, u"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                                "SELECT n AS ROWID, 'e' || n AS summary, NULL AS location_id, n AS start_date, "
                                "n AS end_date, 0 AS all_day, NULL AS calendar_id FROM r"_qs);
}

void addCalendarFanOutView(BackupBuilder& b, int rows)
{
    // The LIMIT ends this recursion after `rows` values, 1 to `rows`. It must not be negative,
    // since SQLite takes a negative LIMIT as no limit and the insert would not end.
    calendarWithItemView(b, u"CREATE TABLE t (x INTEGER);"
                            "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT %1) "
                            "INSERT INTO t SELECT n FROM r;"_qs.arg(rows),
                         u"SELECT a.x AS ROWID, 'e' AS summary, NULL AS location_id, a.x AS start_date, "
                         "a.x AS end_date, 0 AS all_day, NULL AS calendar_id FROM t a, t b, t c "
                         "WHERE a.x + b.x * c.x = -1"_qs);
}

void addNotesFanOut(BackupBuilder& b, int notes, qsizetype inflatedBytes)
{
    FixtureDb db(b.reserveFile(where::notesDomain, where::notesDb));
    db.exec(withRepeatableKeys(schema::notes()));
    db.exec(u"BEGIN"_qs);
    // The blanks are compressed once and the same blob goes into each data row: the file stays
    // small, while a reader that inflates per joined row pays again each time.
    const QByteArray blob = gzipBytes(QByteArray(inflatedBytes, ' '));
    for (int i = 0; i < notes; ++i) {
        db.run(u"INSERT INTO ZICCLOUDSYNCINGOBJECT (Z_PK, ZTITLE1, ZMODIFICATIONDATE1) VALUES (1, ?, ?)"_qs,
               {u"Note %1"_qs.arg(i), double(700000000 + i)});
        db.run(u"INSERT INTO ZICNOTEDATA (Z_PK, ZNOTE, ZDATA) VALUES (1, 1, ?)"_qs, {blob});
    }
    db.exec(u"COMMIT"_qs);
}

void addContactWithHugeName(BackupBuilder& b, qsizetype units, int messages, int calls)
{
    const QString number = u"+33612345678"_qs;
    {
        FixtureDb db(b.reserveFile(where::homeDomain, where::addressBookDb));
        db.exec(schema::addressBook());
        db.run(u"INSERT INTO ABPerson (First, Last, Organization, Kind) VALUES (?, 'Martin', NULL, 0)"_qs,
               {u"Élise "_qs.repeated(int(units / 6 + 1)).left(units)});
        // lastRowId() is read right after the person's insert, and ties the number to that
        // contact.
        db.run(u"INSERT INTO ABMultiValue (record_id, property, identifier, label, value) VALUES (?, 3, 0, 1, ?)"_qs,
               {db.lastRowId(), number});
    }
    {
        SmsDbBuilder sms(b.reserveFile(where::homeDomain, u"Library/SMS/sms.db"_qs));
        sms.begin();
        const qint64 handle = sms.handle(number);
        const qint64 chat = sms.chat(number);
        // Messages lie 60 seconds apart in nanoseconds; the LL suffix makes the product 64-bit, as
        // an int would overflow at once.
        for (int i = 0; i < messages; ++i)
            sms.message(appleNanos(u"2024-01-01T10:00:00Z"_qs) + i * 60'000'000'000LL, u"message %1"_qs.arg(i), i % 2,
                        handle, {}, chat);
        sms.commit();
    }
    {
        FixtureDb db(b.reserveFile(where::homeDomain, where::callHistoryDb));
        db.exec(schema::callHistory());
        // The minute wraps after 60 calls, so call 60 has the same time as call 0; only the unique
        // id tells them apart.
        for (int i = 0; i < calls; ++i)
            db.run(u"INSERT INTO ZCALLRECORD (Z_ENT, ZANSWERED, ZCALLTYPE, ZORIGINATED, ZREAD, ZDATE, ZDURATION, "
                   "ZISO_COUNTRY_CODE, ZSERVICE_PROVIDER, ZUNIQUE_ID, ZADDRESS) "
                   "VALUES (2, 1, 1, 0, 1, ?, 60.0, 'fr', 'com.apple.Telephony', ?, ?)"_qs,
                   {appleParis(2024, 1, 2, 9, i % 60), u"C%1"_qs.arg(i), number});
    }
    b.writeInfoPlist(u"iPhone"_qs, u"17.3"_qs, u"iPhone12,1"_qs, u"2024-05-01T10:00:00Z"_qs);
    b.writeManifestDb();
}

void addSmsWithComputedValues(BackupBuilder& b, ComputedSms kind)
{
    {
        SmsDbBuilder sms(b.reserveFile(where::homeDomain, u"Library/SMS/sms.db"_qs));
        sms.begin();
        const qint64 handle = sms.handle(u"+33612345678"_qs);
        const qint64 chat = sms.chat(u"+33612345678"_qs);
        for (int i = 0; i < 24; ++i)
            sms.message(appleNanos(u"2024-01-01T10:00:00Z"_qs) + i * 60'000'000'000LL, u"message %1"_qs.arg(i), i % 2,
                        handle, {}, chat);
        sms.commit();
        FixtureDb& db = sms.db();
        // The rows must be written before this rename, while `message` is still the real table;
        // afterwards the name is free for the view or the new table.
        db.exec(u"ALTER TABLE message RENAME TO message_rows"_qs);
        switch (kind) {
        // ROWID is selected by name because a view has no rowid of its own. Rows numbered 1 to 24
        // give six huge texts, at 4, 8 and so on to 24.
        case ComputedSms::PrintfView:
            db.exec(u"CREATE VIEW message AS SELECT ROWID AS ROWID, guid, date, CASE WHEN ROWID % 4 = 0 "
                    "THEN printf('%.*c', 400000000, 'A') ELSE text END AS text, attributedBody, is_from_me, service, "
                    "handle_id FROM message_rows"_qs);
            break;
        // The text is NULL, which leaves attributedBody as the content, and randomblob makes new
        // bytes at each read.
        case ComputedSms::RandomBlobView:
            db.exec(u"CREATE VIEW message AS SELECT ROWID AS ROWID, guid, date, NULL AS text, "
                    "randomblob(100000000) AS attributedBody, is_from_me, service, handle_id FROM message_rows"_qs);
            break;
        // A VIRTUAL column is computed on read and takes no space. SQLite refuses inserts into it,
        // so the copy leaves `text` out, and the stored texts go with message_rows.
        case ComputedSms::GeneratedColumn:
            db.exec(u"CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT, date INTEGER, "
                    "text TEXT AS (printf('%.*c', 400000000, 'A')) VIRTUAL, attributedBody BLOB, "
                    "is_from_me INTEGER DEFAULT 0, service TEXT, handle_id INTEGER DEFAULT 0);"
                    "INSERT INTO message (ROWID, guid, date, attributedBody, is_from_me, service, handle_id) "
                    "SELECT ROWID, guid, date, attributedBody, is_from_me, service, handle_id FROM message_rows;"
                    "DROP TABLE message_rows"_qs);
            break;
        }
    }
    b.writeInfoPlist(u"iPhone"_qs, u"17.3"_qs, u"iPhone12,1"_qs, u"2024-05-01T10:00:00Z"_qs);
    b.writeManifestDb();
}

void replaceWithPipe(const QString& path)
{
    // mkfifo fails on an existing path, so the file goes first; the result is ignored because a
    // missing file is fine too.
    QFile::remove(path);
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
}

void replaceWithLink(const QString& path, const QString& target)
{
    // The old file must go first, as link() does not overwrite. Its first argument is what the
    // link points to, the second where the link is made.
    QFile::remove(path);
    if (!QFile::link(target, path))
        throw std::runtime_error("symlink failed");
}

}
