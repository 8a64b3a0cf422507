#include "backup/BackupLibrary.h"
#include "reader/BackupReader.h"
#include "errors/FileSystemError.h"
#include "support/BackupBuilder.h"
#include "support/BackupSmsDb.h"
#include "support/HostileFixtures.h"

#include <QtTest>

using namespace tw::test;

namespace {

const QString kSmsPath = u"Library/SMS/sms.db"_qs;
const QString kPhotoPath = u"Library/SMS/Attachments/ab/01/IMG_1.JPG"_qs;

// A backup under {out}/backup/phone with one message carrying one photo, and an empty folder
// outside the backup.
struct Sample {
    QString backup, outside, smsStored, photoStored;
};

Sample writeSample(const QString& out)
{
    Sample s;
    s.backup = QDir(out).filePath(u"backup/phone"_qs);
    s.outside = QDir(out).filePath(u"outside"_qs);
    BackupBuilder b(s.backup);
    s.smsStored = b.reserveFile(u"HomeDomain"_qs, kSmsPath);
    {
        SmsDbBuilder sms(s.smsStored);
        const qint64 h = sms.handle(u"+33612345678"_qs);
        const qint64 m = sms.message(appleNanos(u"2024-05-01T10:00:00Z"_qs), u"Bonjour"_qs, false, h);
        sms.attachment(m, u"~/"_qs + kPhotoPath, u"image/jpeg"_qs, u"public.jpeg"_qs, u"IMG_1.JPG"_qs);
    }
    s.photoStored = b.addFile(u"MediaDomain"_qs, kPhotoPath, "JPEG bytes");
    b.writeInfoPlist(u"Ana"_qs, u"17.3"_qs, u"iPhone12,1"_qs, u"2024-05-01T10:00:00Z"_qs);
    b.writeManifestPlist(false);
    b.writeManifestDb();
    QDir().mkpath(s.outside);
    return s;
}

}

// Stored content counts only as a regular file, not a link, inside the backup folder: a pipe in its
// place never blocks listing or reading, and a link never leads the reader out of the backup. A
// database in such a place fails its category.
class TestSpecialFiles : public QObject {
    Q_OBJECT
private slots:
    void replacedFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("pipe");
        for (const char* file : {"Info.plist", "Manifest.plist", "sms.db", "photo"}) {
            QTest::addRow("%s as a pipe", file) << QString::fromLatin1(file) << true;
            QTest::addRow("%s as a link out of the backup", file) << QString::fromLatin1(file) << false;
        }
    }
    void replacedFiles()
    {
        QFETCH(QString, file);
        QFETCH(bool, pipe);
        QTemporaryDir tmp;
        const Sample s = writeSample(tmp.path());
        const QString path = file == u"sms.db" ? s.smsStored : file == u"photo" ? s.photoStored : QDir(s.backup).filePath(file);
        const QString copy = QDir(s.outside).filePath(QFileInfo(path).fileName());
        QFile::copy(path, copy);
        if (pipe)
            replaceWithPipe(path);
        else
            replaceWithLink(path, copy);

        const std::vector<tw::BackupListEntry> list = tw::listBackups(tmp.path());
        QCOMPARE(list.size(), size_t(1));
        QCOMPARE(list[0].deviceName, file == u"Info.plist" ? u"iPhone"_qs : u"Ana"_qs);
        QVERIFY(!list[0].encrypted);

        const tw::BackupResult r = tw::readBackupData(s.backup);
        QCOMPARE(r.device.has_value(), file != u"Info.plist");
        if (file == u"sms.db") {
            QVERIFY(r.sms.empty());
            QCOMPARE(r.errors.size(), size_t(1));
            QCOMPARE(r.errors.front().code, u"StoredFileMissing"_qs);
            return;
        }
        QVERIFY(r.errors.empty());
        QCOMPARE(r.sms.size(), size_t(1));
        QCOMPARE(r.sms[0].media.size(), 1);
        QCOMPARE(r.sms[0].media[0].path.isEmpty(), file == u"photo");
    }

    // A manifest that is not a regular file of the folder makes no backup of it.
    void manifestDatabase_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("pipe") << true;
        QTest::newRow("link") << false;
    }
    void manifestDatabase()
    {
        QFETCH(bool, pipe);
        QTemporaryDir tmp;
        const Sample s = writeSample(tmp.path());
        const QString manifest = QDir(s.backup).filePath(u"Manifest.db"_qs);
        const QString copy = QDir(s.outside).filePath(u"Manifest.db"_qs);
        QFile::copy(manifest, copy);
        if (pipe)
            replaceWithPipe(manifest);
        else
            replaceWithLink(manifest, copy);
        QVERIFY(tw::listBackups(tmp.path()).empty());
        QVERIFY(!tw::findBackupDir(s.backup));
        try {
            tw::readBackupData(s.backup);
            QFAIL("read a backup without a manifest");
        } catch (const tw::FileSystemError& e) {
            QCOMPARE(e.message(), u"Aucune sauvegarde trouvée"_qs);
        }
    }

    // A folder of stored files that links out of the backup is not entered.
    void linkedStorageFolder()
    {
        QTemporaryDir tmp;
        const Sample s = writeSample(tmp.path());
        const QString folder = QFileInfo(s.smsStored).absolutePath();
        const QString moved = QDir(s.outside).filePath(u"moved"_qs);
        QVERIFY(QDir().rename(folder, moved));
        QVERIFY(QFile::link(moved, folder));
        const tw::BackupResult r = tw::readBackupData(s.backup);
        QVERIFY(r.sms.empty());
        QCOMPARE(r.errors.size(), size_t(1));
        QCOMPARE(r.errors.front().code, u"StoredFileMissing"_qs);
    }
};

QTEST_GUILESS_MAIN(TestSpecialFiles)
#include "tst_special_files.moc"
