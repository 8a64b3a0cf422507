/*
 * Builds message databases inside backups and checks the records that tw::parseSms returns.
 * initTestCase writes one shared database and parses it into _records, which the first group of
 * tests only reads, finding records by their text. The later tests each build a backup in a folder
 * of their own, for damaged databases, long histories and many attachments. In each of these the
 * message database is closed before the manifest is written, and the Manifest is opened last.
 */
#include "parsers/SmsExtractor.h"
#include "backup/Manifest.h"
#include "records/RecordJson.h"
#include "support/BackupBuilder.h"
#include "support/BackupSmsDb.h"

#include "formats/SqlDb.h"
#include "formats/SqliteError.h"
#include <QtTest>

#include <random>

using tw::test::BackupBuilder;
using tw::test::SmsDbBuilder;

namespace {

// Dates are stored in nanoseconds, so one minute adds 60'000'000'000: at(1) is 10:01 UTC.
qint64 at(int minute) { return tw::test::appleNanos(u"2024-06-01T10:00:00Z"_qs) + qint64(minute) * 60'000'000'000; }

// The name is used twice, for the folder and for the file: a.jpg gives a path ending in
// G-a.jpg/a.jpg. Different names therefore never share a folder.
QString attachmentFile(const QString& name) { return u"Library/SMS/Attachments/ab/01/G-"_qs + name + u'/' + name; }

}

class TestSmsExtractor : public QObject {
    Q_OBJECT
private:
    // The tests use separate subfolders in here, and the whole folder goes away with the test
    // object, even when a failed check returns before a test's own cleanup.
    QTemporaryDir _tmp;
    QString dir() const { return QDir(_tmp.path()).filePath(u"b"_qs); }
    // Filled once by initTestCase and left alone afterwards, so the pointers that byText returns
    // into it stay valid.
    std::vector<tw::SmsRecord> _records;
    QString _heicPath;

    // Returns the first record with exactly this text, or null, so callers check before they
    // dereference. A message in two chats has two records, of which only the first is found.
    const tw::SmsRecord* byText(const QString& text) const
    {
        for (const auto& r : _records)
            if (r.text == text)
                return &r;
        return nullptr;
    }

private slots:
    // One messages database that holds every case; each test looks at its own records.
    void initTestCase()
    {
        BackupBuilder b(dir());
        SmsDbBuilder sms(b.reserveFile(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs));
        const qint64 zoe = sms.handle(u"+33612345678"_qs), ana = sms.handle(u"ana@example.fr"_qs);
        const qint64 solo = sms.chat(u"+33612345678"_qs);
        const qint64 named = sms.chat(u"chat111"_qs, u"Les amis"_qs);
        // The chat name is made of blanks only, so conversationKeys expects the identifier chat222
        // as the contact.
        const qint64 unnamed = sms.chat(u"chat222"_qs, u"  "_qs);

        sms.message(at(0), u"  bonjour  "_qs, true, zoe, {}, solo);
        sms.message(at(1), QVariant(), false, zoe, {}, solo);                       // nothing: skipped
        sms.message(at(2), u"   "_qs, false, zoe, {}, solo);                        // blanks only: skipped
        // Empty text falls back to the encoded body. In the next row the text is visible, so the
        // body must be ignored.
        sms.message(at(3), u""_qs, false, zoe, tw::test::typedstreamBody(u"texte caché"_qs), solo);
        sms.message(at(4), u"visible"_qs, false, zoe, tw::test::typedstreamBody(u"ignored body"_qs), solo);
        // Blanks beyond ASCII (no-break space, ideographic space) count as no text.
        sms.message(at(4), u"\u00A0\u3000"_qs, false, zoe, tw::test::typedstreamBody(u"sous des blancs"_qs), solo);
        // The no-break space is stripped, but the é remains, so the text wins over the body.
        sms.message(at(4), u"\u00A0é"_qs, false, zoe, tw::test::typedstreamBody(u"ignored body"_qs), solo);
        // U+FFFC is only the mark left where an attachment sits. With nothing else in the text,
        // the record gets the label Photo from its attachment.
        const qint64 photo = sms.message(at(5), QString(QChar(0xFFFC)) + u" \uFFFC "_qs, true, zoe, {}, solo);
        _heicPath = b.addFile(u"MediaDomain"_qs, attachmentFile(u"IMG_1.HEIC"_qs), "heic");
        // Neither type column is filled, so the kind image has to come from the file extension.
        sms.attachment(photo, u"~/"_qs + attachmentFile(u"IMG_1.HEIC"_qs), QVariant(), QVariant(), QVariant());
        const qint64 twoChats = sms.message(at(6), u"dans deux chats"_qs, false, ana, {}, named);
        // Joining a second chat makes the message appear twice in the records, once for each
        // conversation.
        sms.join(unnamed, twoChats);
        // With no chat and handle 0 nothing identifies the sender; the contact becomes a question
        // mark and the handle stays empty.
        sms.message(at(7), u"sans chat ni contact"_qs, false, 0);
        sms.message(at(8), u"sans chat"_qs, false, ana);
        const qint64 files = sms.message(at(9), u"pièces"_qs, false, ana, {}, named);
        // The file is not in the backup, yet the attachment is kept with an empty path. Its name
        // is the trimmed last argument, not absent.pdf.
        sms.attachment(files, u"~/"_qs + attachmentFile(u"absent.pdf"_qs), u"application/pdf"_qs, QVariant(), u" Devis.pdf "_qs);
        sms.attachment(files, u"~/Library/SMS/Attachments/x/preview.pluginPayloadAttachment"_qs, QVariant(), QVariant(), QVariant());
        sms.attachment(files, u"~/Library/SMS/Attachments/x/y.bin"_qs, QVariant(), u"dyn.ah62d4rv4ge80"_qs, QVariant());
        // The empty last argument does not count as a name, so IMG_2.JPG is taken from the path,
        // here an absolute one.
        sms.attachment(files, u"/var/mobile/Library/SMS/Attachments/z/IMG_2.JPG"_qs, u"image/jpeg"_qs, QVariant(), u""_qs);
        // The text is null, but the audio attachment keeps the message from being skipped and
        // supplies its label.
        const qint64 voice = sms.message(at(10), QVariant(), false, zoe, {}, solo);
        sms.attachment(voice, u"~/"_qs + attachmentFile(u"Audio.caf"_qs), QVariant(), u"com.apple.coreaudio-format"_qs, QVariant());
        // Written in plain SQL because the rows need a null flag here and a blob flag below, which
        // the true or false passed to sms.message cannot express.
        sms.db().run(u"INSERT INTO message (date, text, is_from_me, handle_id) VALUES (?, 'flag null', NULL, ?)"_qs, {at(11), zoe});
        sms.db().run(u"INSERT INTO message (date, text, is_from_me, handle_id) VALUES (?, 'flag text', x'31', ?)"_qs, {at(12), zoe});
        // The database has to be closed before the manifest is written and the backup is read.
        sms.close();
        b.writeManifestDb();

        tw::Manifest m(dir());
        _records = tw::parseSms(m);
    }

    void textsAndSkippedRows()
    {
        QStringList texts;
        for (const auto& r : _records)
            texts << r.text;
        // The list is in date order. The null and blank messages of minutes 1 and 2 are absent,
        // and the message in two chats appears twice.
        QCOMPARE(texts, QStringList({u"bonjour"_qs, u"texte caché"_qs, u"visible"_qs, u"sous des blancs"_qs, u"é"_qs, u"Photo"_qs, u"dans deux chats"_qs,
                                     u"dans deux chats"_qs, u"sans chat ni contact"_qs, u"sans chat"_qs, u"pièces"_qs,
                                     u"Message vocal"_qs, u"flag null"_qs, u"flag text"_qs}));
    }

    void fieldsOfARecord()
    {
        const auto* r = byText(u"bonjour"_qs);
        QVERIFY(r);
        // The message is dated 10:00 UTC and 12:00 is expected, so the test process has to run in
        // a time zone two hours ahead of UTC on that day.
        QCOMPARE(r->datetime, u"2024-06-01 12:00:00"_qs);
        QCOMPARE(tw::directionWord(r->direction), u"envoyé"_qs);
        QCOMPARE(r->contact, u"+33612345678"_qs);
        QCOMPARE(r->handle, u"+33612345678"_qs);
        QVERIFY(r->media.isEmpty());
        QVERIFY(!r->name);
    }

    void direction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("direction");
        QTest::newRow("1") << u"bonjour"_qs << u"envoyé"_qs;
        QTest::newRow("0") << u"visible"_qs << u"reçu"_qs;
        QTest::newRow("null") << u"flag null"_qs << u"reçu"_qs;
        // The flag is a blob holding the character 1. It is not converted to a number, so the
        // message counts as received.
        QTest::newRow("blob 1 is no integer") << u"flag text"_qs << u"reçu"_qs;
    }

    void direction()
    {
        QFETCH(QString, text);
        QFETCH(QString, direction);
        QVERIFY(byText(text));
        QCOMPARE(tw::directionWord(byText(text)->direction), direction);
    }

    void conversationKeys()
    {
        QStringList twoChats;
        for (const auto& r : _records)
            if (r.text == u"dans deux chats")
                twoChats << r.contact;
        // Both records have the same date, so the test sorts the names and asserts nothing about
        // which chat comes first.
        twoChats.sort();
        QCOMPARE(twoChats, QStringList({u"Les amis"_qs, u"chat222"_qs}));
        QCOMPARE(byText(u"sans chat ni contact"_qs)->contact, u"?"_qs);
        QCOMPARE(byText(u"sans chat ni contact"_qs)->handle, QString());
        QCOMPARE(byText(u"sans chat"_qs)->contact, u"ana@example.fr"_qs);
    }

    void attachments()
    {
        const auto* photo = byText(u"Photo"_qs);
        QVERIFY(photo);
        QCOMPARE(photo->media.size(), 1);
        // The JSON is compared as text with ordered keys, so the order of the keys is checked
        // along with the values.
        QCOMPARE(tw::toJson(photo->media[0]).dump(),
                 nlohmann::ordered_json({{"kind", "image"}, {"path", _heicPath.toStdString()}, {"ext", "heic"}, {"name", "IMG_1.HEIC"}}).dump());

        const auto* files = byText(u"pièces"_qs);
        QVERIFY(files);
        QCOMPARE(files->media.size(), 2);  // link payload and dyn. type left out
        QCOMPARE(files->media[0].kind, tw::MediaKind::File);
        QCOMPARE(files->media[0].path, QString());  // not in the backup
        QCOMPARE(files->media[0].name, u"Devis.pdf"_qs);
        QCOMPARE(files->media[1].kind, tw::MediaKind::Image);
        QCOMPARE(files->media[1].name, u"IMG_2.JPG"_qs);
        // The extension is given in lower case although the name keeps its capitals.
        QCOMPARE(files->media[1].ext, u"jpg"_qs);

        const auto* voice = byText(u"Message vocal"_qs);
        QVERIFY(voice);
        QCOMPARE(voice->media[0].kind, tw::MediaKind::Audio);
        QCOMPARE(voice->media[0].name, u"Audio.caf"_qs);
    }

    void brokenDatabases_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("texts");
        // Without its messages the category fails (an empty list would pass for no messages).
        QTest::newRow("no message table") << u"DROP TABLE message"_qs << QStringList{u"fails"_qs};
        // Attachments are an extra: losing their table must not cost the messages themselves.
        QTest::newRow("no attachment table keeps the messages") << u"DROP TABLE attachment"_qs << QStringList{u"seul"_qs};
    }

    void brokenDatabases()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, texts);
        const QString d = QDir(_tmp.path()).filePath(u"broken"_qs);
        BackupBuilder b(d);
        {
            SmsDbBuilder sms(b.reserveFile(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs));
            sms.message(at(0), u"seul"_qs, false, 0);
            // The table is dropped after the message has been written, so the data was complete
            // before the damage.
            sms.db().exec(sql);
        }
        b.writeManifestDb();
        tw::Manifest m(d);
        QStringList got;
        try {
            for (const auto& r : tw::parseSms(m))
                got << r.text;
        } catch (const tw::SqliteError&) {
            // An exception is turned into a marker text, which lets one comparison cover both
            // failing and succeeding rows.
            got << u"fails"_qs;
        }
        QCOMPARE(got, texts);
        // Both data rows use the same folder, so it is emptied for the next one.
        QDir(d).removeRecursively();
    }

    // Long histories are read in batches: every message comes once, in date order, with its own fields.
    void manyMessagesKeepTheirOrderAndFields()
    {
        const QString d = QDir(_tmp.path()).filePath(u"many"_qs);
        BackupBuilder b(d);
        constexpr int n = 10'000;
        {
            SmsDbBuilder sms(b.reserveFile(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs));
            const qint64 zoe = sms.handle(u"+33612345678"_qs), ana = sms.handle(u"ana@example.fr"_qs);
            // A single transaction spares SQLite a commit for each of the 10'000 inserts.
            sms.db().exec(u"BEGIN"_qs);
            // Row ids run against the dates: message 9999 is inserted first. Reading in row order
            // would return the list backwards.
            for (int i = n - 1; i >= 0; --i)  // inserted newest first
                sms.message(at(i), u"message %1"_qs.arg(i), i % 3 == 0, i % 2 ? zoe : ana);
            sms.db().exec(u"COMMIT"_qs);
        }
        b.writeManifestDb();
        tw::Manifest m(d);
        const std::vector<tw::SmsRecord> records = tw::parseSms(m);
        QCOMPARE(records.size(), size_t(n));
        // Sender and direction follow different cycles, of two and of three, so fields mixed up
        // between neighbouring rows show up. Message 3 is sent with the phone number as handle,
        // message 4 is received with the mail address.
        for (int i = 0; i < n; ++i) {
            const tw::SmsRecord& r = records[size_t(i)];
            QCOMPARE(r.text, u"message %1"_qs.arg(i));
            // The expected text is converted to local time here, so this check holds in whatever
            // time zone the test runs.
            QCOMPARE(r.datetime, QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC).addSecs(60 * i).toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_qs));
            QCOMPARE(r.handle, i % 2 ? u"+33612345678"_qs : u"ana@example.fr"_qs);
            QCOMPARE(r.direction, i % 3 == 0 ? tw::MessageDirection::Sent : tw::MessageDirection::Received);
        }
        QDir(d).removeRecursively();
    }

    // A long history is read in parts by date: together they are the rows of the whole query, in its
    // order, whatever the dates hold (none, equal ones, fractions, words) and however the rows were
    // written.
    void aLongHistoryReadInPartsIsTheWholeQuery_data()
    {
        QTest::addColumn<bool>("twoChats");
        QTest::newRow("each message in one chat") << false;
        QTest::newRow("some in two chats") << true;
    }
    void aLongHistoryReadInPartsIsTheWholeQuery()
    {
        QFETCH(bool, twoChats);
        const QString d = QDir(_tmp.path()).filePath(u"parts"_qs);
        BackupBuilder b(d);
        constexpr int n = 120'000;
        const QString db = b.reserveFile(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs);
        {
            SmsDbBuilder sms(db);
            const qint64 zoe = sms.handle(u"+33612345678"_qs), ana = sms.handle(u"ana@example.fr"_qs);
            const qint64 solo = sms.chat(u"+33612345678"_qs), group = sms.chat(u"chat111"_qs, u"Les amis"_qs);
            sms.begin();
            // The fixed seed makes each run write the same rows.
            std::mt19937 rng(11);
            for (int i = 0; i < n; ++i) {
                // k may repeat, and k / 4 maps neighbouring values to one minute: 8, 9, 10 and 11
                // all give at(2). Many rows therefore share a date, which tests the order among
                // equals.
                const int k = int(rng() % n);
                QVariant date = at(k / 4);  // four messages a minute, written in no order
                // SQLite sorts nulls before numbers and text after them, so these rows land at the
                // two ends of the history, where splitting by numeric date alone would lose them.
                if (k % 5000 == 1)
                    date = QVariant();
                else if (k % 5000 == 2)
                    date = u"hier"_qs;
                else if (k % 5000 == 3)
                    date = double(at(k / 4)) + 0.5;
                // These messages have no text, no body and no attachment, so they must produce no
                // record; the query below leaves them out by checking the type.
                const QVariant text = k % 997 == 0 ? QVariant() : QVariant(u"m%1"_qs.arg(i));
                const qint64 id = sms.message(0, text, i % 3 == 0, i % 2 ? zoe : ana, {}, i % 2 ? solo : group);
                // The row is inserted with date 0 and then updated, because the bound value may be
                // null or text and not just a number.
                sms.db().run(u"UPDATE message SET date = ? WHERE ROWID = ?"_qs, {date, id});
                // This hits i = 7, 40007 and 80007. All are odd and already in the solo chat, so
                // they are joined to the group as well.
                if (twoChats && i % 40'000 == 7)
                    sms.join(i % 2 ? group : solo, id);  // one message in two chats
            }
            sms.commit();
        }
        b.writeManifestDb();
        QStringList expected;
        {
            // The expected list comes from one plain query on the same file, read after the writer
            // has closed it.
            tw::SqlDb whole = tw::SqlDb::openReadOnly(db);
            // The left join keeps messages without a chat and repeats those in two. Only the date
            // is sorted on, so rows with equal dates come as SQLite delivers them, and the parser
            // has to match that order too.
            tw::SqlStatement q = whole.prepare(
                u"SELECT m.text FROM message m LEFT JOIN chat_message_join cmj ON cmj.message_id = m.ROWID "
                "ORDER BY m.date ASC"_qs);
            while (q.next())
                if (q.type(0) == tw::SqlStatement::Type::Text)
                    expected << q.text(0);
        }
        tw::Manifest m(d);
        const std::vector<tw::SmsRecord> records = tw::parseSms(m);
        QStringList texts;
        for (const tw::SmsRecord& r : records)
            texts << r.text;
        // Comparing the sizes first reports both counts when rows are missing or doubled; the
        // check after it only tells that the lists differ.
        QCOMPARE(texts.size(), expected.size());
        QVERIFY(texts == expected);
        QDir(d).removeRecursively();
    }

    // A long list of attachments is resolved in one go: each keeps its message, its order and its
    // own path, present or not.
    void manyAttachmentsKeepTheirPaths()
    {
        const QString d = QDir(_tmp.path()).filePath(u"attachments"_qs);
        BackupBuilder b(d);
        constexpr int messages = 20, each = 10;
        // Maps the path inside the backup to the path on disk, for files that were really added. A
        // missing key gives an empty string, which is just what a record without a file must hold.
        QHash<QString, QString> stored;
        {
            SmsDbBuilder sms(b.reserveFile(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs));
            sms.db().exec(u"BEGIN"_qs);
            for (int i = 0; i < messages; ++i) {
                const qint64 id = sms.message(at(i), u"m%1"_qs.arg(i), false, 0);
                for (int k = 0; k < each; ++k) {
                    // Every third file is in the backup; the last of each message is the first one's.
                    const int n = k == each - 1 ? i * each : i * each + k;
                    const QString file = attachmentFile(u"IMG_%1.JPG"_qs.arg(n));
                    // For message 2, n runs from 20 to 28 and then is 20 again; the test on k
                    // keeps that repeat from being added twice. Remainder 0 adds the file, 1 adds
                    // only a manifest row through addRow, and 2 adds nothing. The last two must
                    // both end with an empty path.
                    if (k < each - 1 && n % 3 == 0)
                        stored.insert(file, b.addFile(u"MediaDomain"_qs, file, "jpg"));
                    else if (k < each - 1 && n % 3 == 1)
                        b.addRow(BackupBuilder::fileId(u"MediaDomain"_qs, file), u"MediaDomain"_qs, file);
                    sms.attachment(id, u"~/"_qs + file, u"image/jpeg"_qs, QVariant(), QVariant());
                }
            }
            sms.db().exec(u"COMMIT"_qs);
        }
        b.writeManifestDb();
        tw::Manifest m(d);
        const std::vector<tw::SmsRecord> records = tw::parseSms(m);
        QCOMPARE(records.size(), size_t(messages));
        for (int i = 0; i < messages; ++i) {
            const tw::MediaList& media = records[size_t(i)].media;
            // The repeated file is not merged away: ten attachments are expected, the first and
            // the last with the same name and path.
            QCOMPARE(media.size(), each);
            for (int k = 0; k < each; ++k) {
                const int n = k == each - 1 ? i * each : i * each + k;
                QCOMPARE(media[k].name, u"IMG_%1.JPG"_qs.arg(n));
                QCOMPARE(media[k].path, stored.value(attachmentFile(media[k].name)));
            }
        }
        QDir(d).removeRecursively();
    }

    void noDatabaseNoRecords()
    {
        const QString d = QDir(_tmp.path()).filePath(u"empty"_qs);
        BackupBuilder b(d);
        b.writeManifestDb();
        tw::Manifest m(d);
        // A backup without a message database is a normal case with no records, unlike a database
        // that lacks its message table, which throws.
        QVERIFY(tw::parseSms(m).empty());
    }
};

QTEST_GUILESS_MAIN(TestSmsExtractor)
#include "tst_smsextractor.moc"
