#include "errors/FileSystemError.h"
#include "backup/Manifest.h"
#include "formats/SqliteError.h"
#include "support/BackupBuilder.h"
#include "support/BackupSqlite.h"
#include "support/HostileFixtures.h"

#include <QtTest>

using tw::test::BackupBuilder;

class TestManifest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _tmp;
    QString dir() const { return QDir(_tmp.path()).filePath(u"backup"_qs); }

private slots:
    void cleanup()
    {
        QDir(dir()).removeRecursively();
    }

    void findListsOnlyStoredFilesInPathOrder()
    {
        BackupBuilder b(dir());
        b.addFile(u"AppDomainGroup-group.net.whatsapp.WhatsApp.shared"_qs, u"ChatStorage.sqlite"_qs, "db");
        b.addFile(u"AppDomainGroup-group.net.whatsapp.WhatsApp.shared"_qs, u"Backup/ChatStorage.sqlite"_qs, "db");
        b.addFile(u"AppDomain-net.whatsapp.WhatsApp"_qs, u"Documents/ChatStorage.sqlite"_qs, "other domain");
        b.addFile(u"HomeDomain"_qs, u"Library/chatstorage.SQLITE"_qs, "case differs");
        b.addRow(BackupBuilder::fileId(u"AppDomainGroup-group.net.whatsapp.x"_qs, u"Lost/ChatStorage.sqlite"_qs),
                 u"AppDomainGroup-group.net.whatsapp.x"_qs, u"Lost/ChatStorage.sqlite"_qs);
        b.writeManifestDb();
        tw::Manifest m(dir());

        auto paths = [](const std::vector<tw::BackupFile>& files) {
            QStringList out;
            for (const auto& f : files)
                out << f.relativePath;
            return out;
        };
        const auto scoped = m.find(u"%ChatStorage.sqlite"_qs, u"AppDomainGroup-group.net.whatsapp.%"_qs);
        QCOMPARE(paths(scoped), QStringList({u"Backup/ChatStorage.sqlite"_qs, u"ChatStorage.sqlite"_qs}));
        QCOMPARE(scoped[0].domain, u"AppDomainGroup-group.net.whatsapp.WhatsApp.shared"_qs);
        QCOMPARE(scoped[0].localPath, tw::storedPath(dir(), BackupBuilder::fileId(scoped[0].domain, scoped[0].relativePath)));
        QVERIFY(QFileInfo::exists(scoped[0].localPath));
        // LIKE ignores the case of ASCII letters; without a domain every domain counts.
        QCOMPARE(paths(m.find(u"%chatstorage.sqlite"_qs)),
                 QStringList({u"Backup/ChatStorage.sqlite"_qs, u"ChatStorage.sqlite"_qs, u"Documents/ChatStorage.sqlite"_qs,
                              u"Library/chatstorage.SQLITE"_qs}));
        QCOMPARE(m.local(scoped[0].localPath), scoped[0].localPath);
    }

    void filePathNeedsTheExactRowAndItsContent()
    {
        BackupBuilder b(dir());
        const QString stored = b.addFile(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs, "x");
        b.addRow(BackupBuilder::fileId(u"MediaDomain"_qs, u"Library/SMS/Attachments/lost.jpg"_qs), u"MediaDomain"_qs,
                 u"Library/SMS/Attachments/lost.jpg"_qs);
        b.writeManifestDb();
        tw::Manifest m(dir());
        QCOMPARE(m.filePath(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs), std::optional(stored));
        QCOMPARE(m.filePath(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs, true), std::optional(stored));
        QVERIFY(!m.filePath(u"homedomain"_qs, u"Library/SMS/sms.db"_qs));
        QVERIFY(!m.filePath(u"HomeDomain"_qs, u"Library/SMS/%"_qs));
        QVERIFY(!m.filePath(u"MediaDomain"_qs, u"Library/SMS/Attachments/lost.jpg"_qs));
    }

    // Many paths are matched in one pass over the domain's rows; each gets what filePath gives it.
    void resolvedPathsMatchFilePath()
    {
        BackupBuilder b(dir());
        const QString media = u"MediaDomain"_qs;
        const QString present = b.addFile(media, u"a/present.jpg"_qs, "x");
        b.addFile(u"HomeDomain"_qs, u"a/other-domain.jpg"_qs, "x");
        b.addRow(BackupBuilder::fileId(media, u"a/no-content.jpg"_qs), media, u"a/no-content.jpg"_qs);
        // Of two rows for one path the first counts, even when only the second has content.
        b.addRow(u"../outside"_qs, media, u"a/twice.jpg"_qs);
        b.addFile(media, u"a/twice.jpg"_qs, "x");
        const QString link = tw::storedPath(dir(), BackupBuilder::fileId(media, u"a/link.jpg"_qs));
        b.addRow(BackupBuilder::fileId(media, u"a/link.jpg"_qs), media, u"a/link.jpg"_qs);
        QDir().mkpath(QFileInfo(link).absolutePath());
        QVERIFY(QFile::link(present, link));
        b.writeManifestDb();
        tw::Manifest m(dir());

        const QStringList cases = {u"a/present.jpg"_qs, u"a/other-domain.jpg"_qs, u"a/no-content.jpg"_qs,
                                   u"a/twice.jpg"_qs,   u"a/link.jpg"_qs,         u"a/PRESENT.jpg"_qs,
                                   u"a/nowhere.jpg"_qs, QString()};
        for (const std::size_t count : {std::size_t(cases.size()), std::size_t(200)}) {
            std::vector<QString> wanted;
            tw::RelativePaths paths;
            for (std::size_t i = 0; i < count; ++i) {
                wanted.push_back(cases[qsizetype(i % std::size_t(cases.size()))]);
                paths.add(wanted.back());
            }
            const std::vector<QString> got = m.resolveListed(media, paths);
            QCOMPARE(got.size(), wanted.size());
            for (std::size_t i = 0; i < count; ++i) {
                QCOMPARE(got[i], m.filePath(media, wanted[i], true).value_or(QString()));
                QCOMPARE(got[i], wanted[i] == cases[0] ? present : QString());
            }
        }
    }

    // A folder holding many of the wanted files is listed once; its entries count as filePath counts
    // them: regular files only, and only in a folder that lies inside the backup.
    void manyFilesOfOneFolder()
    {
        BackupBuilder b(dir());
        const QString media = u"MediaDomain"_qs;
        std::vector<QString> wanted;
        QStringList expected;
        auto put = [](const QString& path) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        };
        for (const QString& folder : {u"ab"_qs, u"cd"_qs}) {
            for (int i = 0; i < 100; ++i) {
                const QString id = folder + QString::number(i).rightJustified(38, u'0');
                const QString path = u"%1/%2.jpg"_qs.arg(folder).arg(i);
                b.addRow(id, media, path);
                wanted.push_back(path);
                const QString stored = tw::storedPath(dir(), id);
                QDir().mkpath(QFileInfo(stored).absolutePath());
                switch (i % 5) {
                case 0: put(stored); break;
                case 1: break;
                case 2: put(stored); tw::test::replaceWithPipe(stored); break;
                case 3: QVERIFY(QFile::link(tw::storedPath(dir(), folder + QString(38, u'0')), stored)); break;
                case 4: QVERIFY(QDir().mkpath(stored)); break;
                }
                expected << (folder == u"ab" && i % 5 == 0 ? stored : QString());
            }
        }
        // The second folder links out of the backup.
        const QString outside = QDir(_tmp.path()).filePath(u"outside-cd"_qs);
        QVERIFY(QDir().rename(QDir(dir()).filePath(u"cd"_qs), outside));
        QVERIFY(QFile::link(outside, QDir(dir()).filePath(u"cd"_qs)));
        b.writeManifestDb();
        tw::Manifest m(dir());

        tw::RelativePaths paths;
        for (const QString& path : wanted)
            paths.add(path);
        const std::vector<QString> got = m.resolveListed(media, paths);
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            QCOMPARE(got[i], m.filePath(media, wanted[i], true).value_or(QString()));
            QCOMPARE(got[i], expected[qsizetype(i)]);
        }
        QDir(outside).removeRecursively();
    }

    // A file ID is a path component only when it is 40 lower-case hex characters: a crafted row
    // must never reach a file outside the backup folder, even one that exists.
    void craftedFileIds_data()
    {
        QTest::addColumn<QString>("fileId");
        QTest::newRow("parent folders") << u"../../outside/secret.txt"_qs;
        QTest::newRow("absolute") << u"/etc/passwd"_qs;
        QTest::newRow("upper case") << u"ABCDEF0123456789ABCDEF0123456789ABCDEF01"_qs;
        QTest::newRow("39 characters") << u"abcdef0123456789abcdef0123456789abcdef0"_qs;
        QTest::newRow("41 characters") << u"abcdef0123456789abcdef0123456789abcdef012"_qs;
        QTest::newRow("non-hex") << u"..cdef0123456789abcdef0123456789abcdef01"_qs;
        QTest::newRow("empty") << QString();
    }

    void craftedFileIds()
    {
        QFETCH(QString, fileId);
        BackupBuilder b(dir());
        b.addRow(fileId, u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs);
        b.writeManifestDb();
        // Put content where a trusting reader would look for it.
        const QString where = tw::storedPath(dir(), fileId);
        QDir().mkpath(QFileInfo(where).absolutePath());
        QFile f(where);
        if (!fileId.startsWith(u'/') && f.open(QIODevice::WriteOnly))
            f.write("planted");
        f.close();

        tw::Manifest m(dir());
        QVERIFY(!m.filePath(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs));
        QVERIFY(m.find(u"%sms.db"_qs).empty());
        QDir(QDir(_tmp.path()).filePath(u"outside"_qs)).removeRecursively();
    }

    void missingManifestDb()
    {
        QDir().mkpath(dir());
        try {
            tw::Manifest m(dir());
            QFAIL("no error");
        } catch (const tw::FileSystemError& e) {
            QCOMPARE(e.message(), u"Manifest.db absent"_qs);
            QCOMPARE(e.path(), dir());
        }
    }

    void garbageManifestDbIsAnSqliteError()
    {
        BackupBuilder b(dir());
        QFile f(QDir(dir()).filePath(u"Manifest.db"_qs));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'g'));
        f.close();
        tw::Manifest m(dir());
        try {
            m.find(u"%"_qs);
            QFAIL("no error");
        } catch (const tw::SqliteError& e) {
            QCOMPARE(e.code(), 26);
            QCOMPARE(e.name(), u"sqlite 26"_qs);
        }
    }

    // A phone's Manifest.db is in WAL mode. Reading it must not create -wal or -shm files, also
    // when the backup folder cannot be written.
    void walManifestIsReadWithoutSideFiles()
    {
        BackupBuilder b(dir());
        b.addFile(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs, "x");
        b.writeManifestDb(u"WAL"_qs);
        const QString db = QDir(dir()).filePath(u"Manifest.db"_qs);
        {
            QFile f(db);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(int(f.read(20).at(18)), 2);  // WAL format
        }
        const auto before = QDir(dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QFile::setPermissions(dir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        {
            tw::Manifest m(dir());
            QCOMPARE(m.find(u"%sms.db"_qs).size(), size_t(1));
        }
        QFile::setPermissions(dir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(QDir(dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }

    void fileIdRule_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("sha1") << BackupBuilder::fileId(u"HomeDomain"_qs, u"x"_qs) << true;
        QTest::newRow("digits") << QString(40, u'7') << true;
        QTest::newRow("g") << (QString(39, u'a') + u'g') << false;
        QTest::newRow("unicode digit") << (QString(39, u'a') + QChar(0x0661)) << false;
    }

    void fileIdRule()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QCOMPARE(tw::isValidFileId(id), valid);
    }
};

QTEST_GUILESS_MAIN(TestManifest)
#include "tst_manifest.moc"
