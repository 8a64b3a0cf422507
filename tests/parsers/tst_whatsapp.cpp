/*
 * Checks how a WhatsApp chat storage inside a backup becomes message records. Most tests describe
 * messages as short rows that backupWith turns into an SQLite storage, a backup around it and a
 * string from which tw::Manifest opens that backup; tw::parseWhatsapp or tw::readWhatsapp then
 * reads it. Tests that need other tables, another domain or broken content build their backup by
 * hand. Where a database is built, the order is fixed: fill it, let its object go, add the file,
 * write the backup, open the manifest.
 */
#include "parsers/WhatsappExtractor.h"
#include "formats/AppleTime.h"
#include "backup/Manifest.h"
#include "support/CategoryFixturesBackup.h"

#include "formats/SqliteError.h"
#include <QtTest>

using namespace tw::test;

namespace {

const QString kDomain = where::whatsappDomain;

// QVariant keeps a null, an empty string and a number distinct, which the rows below depend on: a
// null name falls back to an identifier, an empty one does not.
struct Chat {
    QVariant jid, partner;
};

// A backup whose chat storage holds one chat session and the given messages (type, text, media path,
// duration, from, to, and optionally chat, from-me flag, date); media files listed in `stored` are in
// the backup.
QString backupWith(FixtureBackup& b, const Chat& chat, const QList<QVariantList>& messages,
                   const QStringList& stored = {})
{
    const QString path = b.scratch(u"ChatStorage.sqlite"_qs);
    {
        // The database object lives only in this block, so it is gone before addFile takes the
        // path.
        FixtureDb db(path);
        db.exec(schema::whatsapp());
        // The session has key 1, which is also the chat a message row gets when it names none.
        db.run(u"INSERT INTO ZWACHATSESSION (Z_PK, ZCONTACTJID, ZPARTNERNAME) VALUES (1, ?, ?)"_qs,
               {chat.jid, chat.partner});
        // One counter numbers messages from 1, links each to its media item and sets the default
        // date. Rows without a date get 700000001, 700000002 and so on, so they keep their list
        // order when sorted by time.
        int pk = 0;
        for (const QVariantList& m : messages) {
            ++pk;
            QVariant media;
            // The first six entries are read with m[i], so each row must hold at least six, nulls
            // included. A path or a duration alone is enough for a media item; with neither, the
            // message's media link stays null.
            if (!m[2].isNull() || !m[3].isNull()) {
                media = pk;
                db.run(u"INSERT INTO ZWAMEDIAITEM (Z_PK, ZMEDIALOCALPATH, ZMOVIEDURATION) VALUES (?, ?, ?)"_qs,
                       {pk, m[2], m[3]});
            }
            // The bound values do not follow the order of the row: the text, entry 1, comes last.
            // Entries 6 to 8 may be left out and then mean chat 1, not from me, and the date
            // derived from the counter.
            db.run(u"INSERT INTO ZWAMESSAGE (Z_PK, ZCHATSESSION, ZMEDIAITEM, ZISFROMME, ZMESSAGETYPE, ZMESSAGEDATE, "
                   "ZFROMJID, ZTOJID, ZTEXT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_qs,
                   {pk, m.value(6, 1), media, m.value(7, 0), m[0], m.value(8, 700000000.0 + pk), m[4], m[5], m[1]});
        }
    }
    b.addFile(kDomain, where::whatsappDb, path);
    // Stored files are given as in the media path column, and the backup holds them one folder
    // deeper: "Media/x/a.jpg" is added as "Message/Media/x/a.jpg".
    for (const QString& s : stored)
        b.add(FixtureFile{kDomain, u"Message/"_qs + s, "media"});
    return b.write();
}

}

// Qt Test runs the private slots as tests and calls a slot ending in _data first, to fill the rows
// for the test it is named after. There are no fields, so no test sees another's backup.
class TestWhatsapp : public QObject {
    Q_OBJECT
private slots:
    // Each row is one message in one chat. When "listed" is false the columns after it are not
    // read, so their values there are only fillers.
    void message_data()
    {
        QTest::addColumn<QVariant>("chatJid");
        QTest::addColumn<QVariant>("partner");
        QTest::addColumn<QVariantList>("message"); // type, text, media path, duration, from, to
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("chat");
        QTest::addColumn<QVariant>("number"); // null: no number
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind"); // empty: no media

        // Stands for a null column in the input and for "no number" in the expected result.
        const QVariant none;
        const QVariant anna = u"33612345678@s.whatsapp.net"_qs;
        const QVariant group = u"120363041234567890@g.us"_qs;
        // Two blanks and no media leave nothing to show, so no record is expected at all.
        QTest::newRow("empty text message") << anna << QVariant(u"Anna"_qs)
                                            << QVariantList{0, u"  "_qs, none, none, none, none} << false
                                            << QString() << none << QString() << QString();
        // Without a caption the text is a word for the kind of media. The number is the part of
        // the chat's identifier before the @, with a plus sign in front.
        QTest::newRow("photo without caption")
            << anna << QVariant(u"Anna"_qs) << QVariantList{1, none, u"Media/x/a.jpg"_qs, none, none, none} << true
            << u"Anna"_qs << QVariant(u"+33612345678"_qs) << u"Photo"_qs << u"image"_qs;
        // The blanks around the caption are trimmed, and the caption replaces the word for the
        // kind.
        QTest::newRow("caption kept") << anna << QVariant(u"Anna"_qs)
                                      << QVariantList{1, u" Vue du port "_qs, u"Media/x/b.jpg"_qs, none, none, none}
                                      << true << u"Anna"_qs << QVariant(u"+33612345678"_qs) << u"Vue du port"_qs
                                      << u"image"_qs;
        // With a null partner name the chat is called by what stands before the @. A group
        // identifier, ending in @g.us, names the chat in the same way but gives no number.
        QTest::newRow("group without partner name")
            << group << none << QVariantList{0, u"Salut"_qs, none, none, group, none} << true
            << u"120363041234567890"_qs << none << u"Salut"_qs << QString();
        // Only a null name falls back to the identifier. An empty string counts as a name, so the
        // chat's name stays empty while the number is still found.
        QTest::newRow("empty partner name still wins") << anna << QVariant(u""_qs)
                                                       << QVariantList{0, u"x"_qs, none, none, none, none} << true
                                                       << QString() << QVariant(u"+33612345678"_qs) << u"x"_qs
                                                       << QString();
        // A session with neither name nor identifier takes its chat name from the message's
        // sender. The number stays empty even though this sender has the same form as one that
        // gives a number for a chat.
        QTest::newRow("sender when the chat has no identifiers")
            << none << none << QVariantList{0, u"x"_qs, none, none, u"4915112345678@s.whatsapp.net"_qs, none} << true
            << u"4915112345678"_qs << none << u"x"_qs << QString();
        QTest::newRow("recipient last") << none << none
                                        << QVariantList{0, u"x"_qs, none, none, none, u"447700900123@lid"_qs} << true
                                        << u"447700900123"_qs << none << u"x"_qs << QString();
        // The end of the fallbacks: no name, no identifier, no sender, no recipient, so the chat
        // is called "?". The message is still listed because it has media.
        QTest::newRow("nothing known") << none << none << QVariantList{3, none, u"Media/v.opus"_qs, 4, none, none}
                                       << true << u"?"_qs << none << u"Message vocal"_qs << u"audio"_qs;
        // A name stored as an integer must come out as its decimal text, not be taken for missing.
        QTest::newRow("numeric partner name") << anna << QVariant(42) << QVariantList{0, u"x"_qs, none, none, none, none}
                                              << true << u"42"_qs << QVariant(u"+33612345678"_qs) << u"x"_qs
                                              << QString();
        // The number depends on how many digits there are: five here and sixteen in the next row
        // are refused, while the eleven of 33612345678 are accepted. The refused digits still name
        // the chat.
        QTest::newRow("five digits are no number") << QVariant(u"12345@s.whatsapp.net"_qs) << none
                                                   << QVariantList{0, u"x"_qs, none, none, none, none} << true
                                                   << u"12345"_qs << none << u"x"_qs << QString();
        QTest::newRow("sixteen digits are no number") << QVariant(u"1234567890123456@s.whatsapp.net"_qs) << none
                                                      << QVariantList{0, u"x"_qs, none, none, none, none} << true
                                                      << u"1234567890123456"_qs << none << u"x"_qs << QString();
        // Eleven digits are not enough on their own: the part after the @ must be s.whatsapp.net,
        // compared with its case, as the next row shows.
        QTest::newRow("other user domain is no number") << QVariant(u"33612345678@lid"_qs) << none
                                                        << QVariantList{0, u"x"_qs, none, none, none, none} << true
                                                        << u"33612345678"_qs << none << u"x"_qs << QString();
        QTest::newRow("domain case matters") << QVariant(u"33612345678@S.WHATSAPP.NET"_qs) << none
                                             << QVariantList{0, u"x"_qs, none, none, none, none} << true
                                             << u"33612345678"_qs << none << u"x"_qs << QString();
        // Without text and media, a message of type 5 gives no record.
        QTest::newRow("location has no text") << anna << none << QVariantList{5, none, none, none, none, none}
                                              << false << QString() << none << QString() << QString();
        QTest::newRow("document") << anna << none << QVariantList{8, none, u"Media/x/devis.PDF"_qs, none, none, none}
                                  << true << u"33612345678"_qs << QVariant(u"+33612345678"_qs) << u"Fichier"_qs
                                  << u"file"_qs;
        QTest::newRow("gif is a video") << anna << none << QVariantList{11, none, u"Media/x/g.mp4"_qs, none, none, none}
                                        << true << u"33612345678"_qs << QVariant(u"+33612345678"_qs) << u"Vidéo"_qs
                                        << u"video"_qs;
        QTest::newRow("sticker is an image")
            << anna << none << QVariantList{15, none, u"Media/x/s.webp"_qs, none, none, none} << true
            << u"33612345678"_qs << QVariant(u"+33612345678"_qs) << u"Photo"_qs << u"image"_qs;
    }
    void message()
    {
        QFETCH(QVariant, chatJid);
        QFETCH(QVariant, partner);
        QFETCH(QVariantList, message);
        QFETCH(bool, listed);
        FixtureBackup b;
        tw::Manifest m(backupWith(b, {chatJid, partner}, {message}));
        const auto records = tw::parseWhatsapp(m);
        // QCOMPARE leaves the test when it fails, so records.front() further down is reached only
        // with exactly one record. Rows that expect none must return before it.
        QCOMPARE(records.size(), size_t(listed ? 1 : 0));
        if (!listed)
            return;
        QFETCH(QString, chat);
        QFETCH(QVariant, number);
        QFETCH(QString, text);
        QFETCH(QString, kind);
        const tw::WhatsappRecord& r = records.front();
        QCOMPARE(r.chat, chat);
        // Presence is compared first, so the value is read only when there is one and a number
        // missing on one side still fails the test.
        QCOMPARE(r.number.has_value(), !number.isNull());
        if (r.number)
            QCOMPARE(*r.number, number.toString());
        QCOMPARE(r.text, text);
        // The same order for media: front() is called only once the list is known to hold
        // something.
        QCOMPARE(r.media.isEmpty(), kind.isEmpty());
        if (!kind.isEmpty())
            QCOMPARE(tw::mediaKindKey(r.media.front().kind), kind);
    }

    // Rows whose identifiers hold the same characters split differently keep their own chats.
    void chatsOfRowsKeptApart()
    {
        // The parts before the @ are "ab" and "c" in the first row, "a" and "bc" in the second:
        // both join to "abc", yet the chats must be "ab" and "a". The third has no sender and
        // reaches "ab" through its recipient; the fourth repeats the first and must get the same
        // chat.
        const QVariant none;
        FixtureBackup b;
        tw::Manifest m(backupWith(b, {none, none},
                                  {{0, u"1"_qs, none, none, u"ab@s.whatsapp.net"_qs, u"c@s.whatsapp.net"_qs},
                                   {0, u"2"_qs, none, none, u"a@s.whatsapp.net"_qs, u"bc@s.whatsapp.net"_qs},
                                   {0, u"3"_qs, none, none, none, u"ab@s.whatsapp.net"_qs},
                                   {0, u"4"_qs, none, none, u"ab@s.whatsapp.net"_qs, u"c@s.whatsapp.net"_qs}}));
        const auto records = tw::parseWhatsapp(m);
        QStringList chats;
        for (const auto& r : records)
            chats << r.text + u'=' + r.chat;
        // Pairing each text with its chat checks in one comparison the names, the count and the
        // order, which follows the rising default dates.
        QCOMPARE(chats, (QStringList{u"1=ab"_qs, u"2=a"_qs, u"3=ab"_qs, u"4=ab"_qs}));
    }

    void mediaMap_data()
    {
        QTest::addColumn<QVariant>("mediaPath");
        QTest::addColumn<QVariant>("duration");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("seconds"); // null: no duration
        // The path contains a folder with dots and an @, so the extension and the name must come
        // from its last part: "opus" and "7c1e9a20.opus".
        const QString voice = u"Media/33612345678@s.whatsapp.net/7/c/7c1e9a20.opus"_qs;
        QTest::newRow("voice with a real duration") << QVariant(voice) << QVariant(12.5) << true << u"opus"_qs
                                                    << u"7c1e9a20.opus"_qs << QVariant(12.5);
        // An integer in the duration column is as good as a real one: 7 becomes 7.0.
        QTest::newRow("integer duration") << QVariant(voice) << QVariant(7) << true << u"opus"_qs
                                          << u"7c1e9a20.opus"_qs << QVariant(7.0);
        // Zero is taken as no duration, not as a length of 0 seconds.
        QTest::newRow("zero duration") << QVariant(voice) << QVariant(0) << true << u"opus"_qs << u"7c1e9a20.opus"_qs
                                       << QVariant();
        // Text is not parsed for a leading figure: "9 s" gives no duration rather than 9.
        QTest::newRow("text duration is no number") << QVariant(voice) << QVariant(u"9 s"_qs) << true << u"opus"_qs
                                                    << u"7c1e9a20.opus"_qs << QVariant();
        // The name and the extension come from the path alone, so they are given even when the
        // file is absent.
        QTest::newRow("not in the backup") << QVariant(voice) << QVariant() << false << u"opus"_qs
                                           << u"7c1e9a20.opus"_qs << QVariant();
        // The duration alone makes backupWith write a media item, so the record still carries one
        // entry, with an empty name and extension.
        QTest::newRow("no media path") << QVariant() << QVariant(3) << false << QString() << QString() << QVariant(3.0);
    }
    void mediaMap()
    {
        QFETCH(QVariant, mediaPath);
        QFETCH(QVariant, duration);
        QFETCH(bool, stored);
        QFETCH(QString, ext);
        QFETCH(QString, name);
        QFETCH(QVariant, seconds);
        FixtureBackup b;
        // The file is put in the backup under the very path the message names, so the lookup
        // succeeds exactly when "stored" is true.
        const QStringList files = stored ? QStringList{mediaPath.toString()} : QStringList{};
        tw::Manifest m(backupWith(b, {u"33612345678@s.whatsapp.net"_qs, u"Anna"_qs},
                                  {{3, QVariant(), mediaPath, duration, QVariant(), QVariant()}}, files));
        const auto records = tw::parseWhatsapp(m);
        QCOMPARE(records.size(), size_t(1));
        QCOMPARE(records.front().media.size(), 1);
        const tw::MediaItem& item = records.front().media.front();
        QCOMPARE(item.ext, ext);
        QCOMPARE(item.name, name);
        // As with the number above, presence comes first, so 0.0 cannot pass for "no duration".
        QCOMPARE(item.duration.has_value(), !seconds.isNull());
        if (item.duration)
            QCOMPARE(*item.duration, seconds.toDouble());
        if (stored) {
            // Looked up in the chat storage's own domain under Message/.
            QCOMPARE(item.path, *m.filePath(kDomain, u"Message/"_qs + mediaPath.toString()));
            QVERIFY(QFileInfo::exists(item.path));
        } else {
            // A file the backup lacks keeps its media entry; an empty path is what marks it as
            // absent.
            QCOMPARE(item.path, QString());
        }
    }

    void oldestFirstWithDateAndDirection()
    {
        FixtureBackup b;
        const QVariant none;
        // The last three entries are chat, from-me flag and date. The rows go in as second, first,
        // third, so reading them by key would give the wrong order and only the dates give the
        // right one.
        tw::Manifest m(backupWith(b, {u"33612345678@s.whatsapp.net"_qs, u"Anna"_qs},
                                  {{0, u"second"_qs, none, none, none, none, 1, 1, 700000100.75},
                                   {0, u"first"_qs, none, none, none, none, 1, 0, 700000000.25},
                                   {0, u"third"_qs, none, none, none, none, 1, 2, 700000200.0}}));
        const auto records = tw::parseWhatsapp(m);
        QCOMPARE(records.size(), size_t(3));
        QCOMPARE(records[0].text, u"first"_qs);
        // The stored date is 700000000.25; the record's time equals that of the whole second.
        QCOMPARE(records[0].datetime, tw::appleTime(700000000.0));
        QCOMPARE(records[0].direction, tw::MessageDirection::Received);
        QCOMPARE(records[1].direction, tw::MessageDirection::Sent);
        QCOMPARE(records[2].direction, tw::MessageDirection::Received); // only 1 means sent
    }

    // Each line: messages (text, from-me flag, sender) and the owner's number the storage gives: the
    // one single user that every sent message naming a sender names, skipped messages included.
    void ownNumber_data()
    {
        // The three lists run in parallel: entry i of each describes message i, so they must have
        // the same length.
        QTest::addColumn<QVariantList>("texts");
        QTest::addColumn<QVariantList>("fromMe");
        QTest::addColumn<QVariantList>("senders");
        QTest::addColumn<QVariant>("number"); // null: none
        const QVariant none;
        const QVariant me = u"33611223344@s.whatsapp.net"_qs;
        const QVariant anna = u"33612345678@s.whatsapp.net"_qs;
        // Anna's message is a received one, so her number does not compete with that of the two
        // sent messages.
        QTest::newRow("every sent message from one number") << QVariantList{u"a"_qs, u"b"_qs, u"c"_qs} << QVariantList{1, 0, 1}
                                                            << QVariantList{me, anna, me} << QVariant(u"+33611223344"_qs);
        // A sent message without a sender is passed over; it neither gives a number nor rules one
        // out.
        QTest::newRow("some sent messages name no sender") << QVariantList{u"a"_qs, u"b"_qs} << QVariantList{1, 1}
                                                           << QVariantList{none, me} << QVariant(u"+33611223344"_qs);
        QTest::newRow("no sender named") << QVariantList{u"a"_qs, u"b"_qs} << QVariantList{1, 0} << QVariantList{none, anna}
                                         << none;
        // Two different senders among the sent messages give no number at all, rather than the
        // first or the more frequent one.
        QTest::newRow("two senders") << QVariantList{u"a"_qs, u"b"_qs} << QVariantList{1, 1} << QVariantList{me, anna} << none;
        // The blank message gives no record, yet its sender still counts: Anna against the second
        // sender makes two, so there is no number. The own number therefore cannot be worked out
        // from the listed records.
        QTest::newRow("a skipped message counts") << QVariantList{u" "_qs, u"b"_qs} << QVariantList{1, 1}
                                                  << QVariantList{anna, me} << none;
        QTest::newRow("a group is nobody's number") << QVariantList{u"a"_qs} << QVariantList{1}
                                                    << QVariantList{u"120363041234567890@g.us"_qs} << none;
        QTest::newRow("only received messages") << QVariantList{u"a"_qs} << QVariantList{0} << QVariantList{anna} << none;
    }
    void ownNumber()
    {
        QFETCH(QVariantList, texts);
        QFETCH(QVariantList, fromMe);
        QFETCH(QVariantList, senders);
        QFETCH(QVariant, number);
        QList<QVariantList> messages;
        // The loop runs over the texts and uses the same index in the other two lists. Entry 6 is
        // the chat, always 1 here, and entry 7 the from-me flag.
        for (qsizetype i = 0; i < texts.size(); ++i)
            messages.append({0, texts[i], QVariant(), QVariant(), senders[i], QVariant(), 1, fromMe[i]});
        FixtureBackup b;
        tw::Manifest m(backupWith(b, {u"33612345678@s.whatsapp.net"_qs, u"Anna"_qs}, messages));
        const tw::WhatsappRead read = tw::readWhatsapp(m);
        QCOMPARE(read.ownNumber.has_value(), !number.isNull());
        if (read.ownNumber)
            QCOMPARE(*read.ownNumber, number.toString());
    }

    void unreadableStorageFailsItsCategory_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Forty copies make 1840 bytes, well past the 100-byte header at the start of an SQLite
        // file, so the content fails for what it says and not for being short.
        QTest::newRow("garbage") << QByteArray("this is not a database at all, just some bytes").repeated(40);
        // SQLite opens a file of zero bytes as a database without tables, so this row needs an
        // error from the reading, not just from the opening.
        QTest::newRow("empty file") << QByteArray();
    }
    void unreadableStorageFailsItsCategory()
    {
        QFETCH(QByteArray, content);
        FixtureBackup b;
        b.add(FixtureFile{kDomain, where::whatsappDb, content});
        tw::Manifest m(b.write());
        // A storage that is present but unreadable must throw. An empty list would look the same
        // as a backup without WhatsApp.
        QVERIFY_THROWS_EXCEPTION(tw::SqliteError, tw::parseWhatsapp(m));
    }

    // The push name of the chat's partner, when the storage has one; a storage without the table
    // still gives its messages.
    void pushNameOfThePartner()
    {
        for (bool withTable : {true, false}) {
            FixtureBackup b;
            const QString path = b.scratch(u"ChatStorage.sqlite"_qs);
            {
                FixtureDb db(path);
                QString schema = schema::whatsapp();
                // Cuts the schema from this statement to its end, so the session, media and
                // message tables must stand before it. The text has to match the schema exactly:
                // if it is not found, indexOf gives -1 and truncate empties the whole string.
                if (!withTable)
                    schema.truncate(schema.indexOf(u"CREATE TABLE ZWAPROFILEPUSHNAME"_qs));
                db.exec(schema);
                db.run(u"INSERT INTO ZWACHATSESSION (Z_PK, ZCONTACTJID, ZPARTNERNAME) VALUES (1, ?, 'Anna')"_qs,
                       {u"33612345678@s.whatsapp.net"_qs});
                db.run(u"INSERT INTO ZWAMESSAGE (Z_PK, ZCHATSESSION, ZMESSAGETYPE, ZMESSAGEDATE, ZTEXT) "
                       "VALUES (1, 1, 0, 700000000, 'x')"_qs, {});
                if (withTable) {
                    // The blanks around the name are there to be trimmed: "Bubulle" is expected
                    // below.
                    db.run(u"INSERT INTO ZWAPROFILEPUSHNAME (ZJID, ZPUSHNAME) VALUES (?, ' Bubulle ')"_qs,
                           {u"33612345678@s.whatsapp.net"_qs});
                    // A push name under another identifier, which must not end up on Anna's
                    // record.
                    db.run(u"INSERT INTO ZWAPROFILEPUSHNAME (ZJID, ZPUSHNAME) VALUES ('4915112345678@s.whatsapp.net', 'Tom')"_qs, {});
                }
            }
            b.addFile(kDomain, where::whatsappDb, path);
            tw::Manifest m(b.write());
            const auto records = tw::parseWhatsapp(m);
            QCOMPARE(records.size(), size_t(1));
            QCOMPARE(records[0].chat, u"Anna"_qs);
            // Without the table the push name is an empty string, and the checks above still hold:
            // one record, with the chat's name.
            QCOMPARE(records[0].pushName, withTable ? u"Bubulle"_qs : QString());
        }
    }

    void missingTableFailsItsCategory()
    {
        FixtureBackup b;
        const QString path = b.scratch(u"ChatStorage.sqlite"_qs);
        {
            FixtureDb db(path);
            // A message table alone, without the session and media tables and most columns. Unlike
            // the push name table these are required, so the one readable text must not come back
            // as a partial result.
            db.exec(u"CREATE TABLE ZWAMESSAGE (Z_PK INTEGER PRIMARY KEY, ZTEXT VARCHAR)"_qs);
            db.exec(u"INSERT INTO ZWAMESSAGE VALUES (1, 'hello')"_qs);
        }
        b.addFile(kDomain, where::whatsappDb, path);
        tw::Manifest m(b.write());
        QVERIFY_THROWS_EXCEPTION(tw::SqliteError, tw::parseWhatsapp(m));
    }

    void foundOnlyInWhatsappDomains()
    {
        FixtureBackup b;
        const QString path = b.scratch(u"ChatStorage.sqlite"_qs);
        {
            FixtureDb db(path);
            db.exec(schema::whatsapp());
            // No session, date or sender is set, and the message must be listed all the same.
            db.exec(u"INSERT INTO ZWAMESSAGE (Z_PK, ZMESSAGETYPE, ZTEXT) VALUES (1, 0, 'hello')"_qs);
        }
        // The same database is added twice, here under a WhatsApp domain and below under another
        // app's. One record shows that the second copy is not read, although its path is the usual
        // one.
        b.addFile(u"AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared"_qs, u"Library/ChatStorage.sqlite"_qs, path);
        b.addFile(u"AppDomain-com.example.other"_qs, where::whatsappDb, path);
        tw::Manifest m(b.write());
        const auto records = tw::parseWhatsapp(m);
        QCOMPARE(records.size(), size_t(1));

        FixtureBackup elsewhere;
        elsewhere.addFile(u"AppDomain-com.example.other"_qs, where::whatsappDb, path);
        tw::Manifest other(elsewhere.write());
        // Finding no storage is no error: the result is an empty list, where a broken storage
        // throws.
        QCOMPARE(tw::parseWhatsapp(other).size(), size_t(0));
    }
};

// Starts the tests with a QCoreApplication, without a GUI. The class is declared in a .cpp file,
// so the moc output for its Q_OBJECT has to be included after it.
QTEST_GUILESS_MAIN(TestWhatsapp)
#include "tst_whatsapp.moc"
