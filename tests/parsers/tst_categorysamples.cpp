/*
 * Reads a complete sample backup through tw::readBackupData, where the categories meet: contacts
 * supply the names for calls and chats. The first test wants every category filled without errors.
 * The second overwrites one database inside the backup and checks that the damage stays within its
 * own category.
 */
#include "reader/BackupReader.h"
#include "support/BackupBuilder.h"
#include "support/BackupSample.h"
#include "support/CategoryFixtures.h"

#include <QtTest>

using namespace tw::test;

class TestCategorySamples : public QObject {
    Q_OBJECT
private slots:
    void everyCategoryIsRead()
    {
        QTemporaryDir out;
        const tw::BackupResult r = tw::readBackupData(writeSampleBackup(out.path()));
        QVERIFY(r.errors.empty());
        QVERIFY(!r.sms.empty());
        QVERIFY(!r.calls.empty());
        QVERIFY(!r.contacts.empty());
        QVERIFY(!r.whatsapp.empty());
        QVERIFY(!r.notes.empty());
        QVERIFY(!r.calendar.empty());
        QVERIFY(!r.safari.empty());
        QVERIFY(!r.photos.empty());

        // Numbers written in other national forms still name the correspondent.
        auto callName = [&](const QString& number) {
            // Two different markers tell a call without a name from a number that is in no call,
            // so a failing comparison shows which it was.
            for (const auto& c : r.calls)
                if (c.number == number)
                    return c.name.value_or(u"<none>"_qs);
            return u"<no call>"_qs;
        };
        QCOMPARE(callName(u"0698765432"_qs), u"Ana Ribeiro"_qs);         // stored as +33 6 98 76 54 32
        QCOMPARE(callName(u"+14155550123"_qs), u"Jean-François Nguyễn"_qs); // stored as +1 (415) 555-0123
        QCOMPARE(callName(u"06 11 22 33 44"_qs), u"Maman"_qs);            // stored as 06.11.22.33.44
        QCOMPARE(callName(u"+33170000000"_qs), QString());
        bool namedChat = false;
        // The chat id has no leading plus, and the contact's name must be found even so.
        for (const auto& w : r.whatsapp)
            namedChat = namedChat || (w.chat == u"4915123456789" && w.name == u"Tom Müller"_qs);
        QVERIFY(namedChat);

        bool body = false;
        for (const auto& n : r.notes)
            body = body || n.body.contains(u"Rappeler le garage avant jeudi."_qs);
        QVERIFY(body);
    }

    void garbageChatStorage()
    {
        QTemporaryDir out;
        const QString dir = writeSampleBackup(out.path());
        const QString id = BackupBuilder::fileId(where::whatsappDomain, where::whatsappDb);
        // A backup stores each file under its id, in a folder named after the first two characters
        // of that id.
        QFile f(QDir(dir).filePath(id.left(2) + u'/' + id));
        // Only the content is replaced. The manifest still lists the file, so the reader finds it
        // and tries to open it.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("\x13\x37 definitely not a database ").repeated(64));
        f.close();

        const tw::BackupResult r = tw::readBackupData(dir);
        // The storage opens lazily; its first query fails: the category fails with that error, the
        // other categories untouched.
        QVERIFY(r.whatsapp.empty());
        QCOMPARE(r.errors.size(), size_t(1));
        QCOMPARE(r.errors.front().category, tw::Category::Whatsapp);
        // SQLite result code 26 is SQLITE_NOTADB: the file is not a database.
        QCOMPARE(r.errors.front().code, u"sqlite 26"_qs);
        QVERIFY(!r.sms.empty());
        QVERIFY(!r.photos.empty());
    }
};

QTEST_GUILESS_MAIN(TestCategorySamples)
#include "tst_categorysamples.moc"
