/*
 * Runs tw::readBackupData over backups built in a temporary folder and checks which of three
 * outcomes follows: records, a category named in `errors`, or an exception for the whole read.
 * Helpers write the stored databases and Manifest.db, the reader turns them into a BackupResult,
 * and the tests compare its records or its JSON text. Tests that call writeManifestDb add their
 * databases before it. The tests share one folder, which is emptied after each run. The last tests
 * need no backup: they check tw::enrich, tw::errorCode and tw::toJson on values made by hand.
 */
#include "reader/BackupReader.h"
#include "reader/BackupReadErrors.h"
#include "l10n/Catalog.h"
#include "support/MemoryLimitedRun.h"
#include "support/Unprivileged.h"
#include "errors/FileSystemError.h"
#include "backup/Manifest.h"
#include "records/RecordJson.h"
#include "formats/SqliteError.h"
#include "support/BackupBuilder.h"
#include "support/HostileFixtures.h"
#include "support/BackupSample.h"
#include "support/BackupSmsDb.h"
#include "support/BackupSqlite.h"

#include <QtTest>

using tw::test::BackupBuilder;

namespace {

// Names, sizes, modification times and content hashes of everything under a folder.
QStringList snapshot(const QString& root)
{
    QStringList out;
    // Hidden and System bring dot files and special files into the listing, so a leftover of those
    // kinds would show up in the comparison too.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi(p);
        QString line = QDir(root).relativeFilePath(p) + u' ' + QString::number(fi.size()) + u' '
                       + QString::number(fi.lastModified().toMSecsSinceEpoch());
        // Folders have no content to hash; they are represented by their name, size and
        // modification time.
        if (fi.isFile()) {
            QFile f(p);
            f.open(QIODevice::ReadOnly);
            line += u' ' + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
        }
        out << line;
    }
    // QDirIterator promises no order, and two snapshots are compared as lists, so they are sorted
    // first.
    out.sort();
    return out;
}

// Sets the permissions of the root and everything below it. The modes are built from nothing
// rather than adjusted, so earlier ones are replaced.
void setWritable(const QString& root, bool writable)
{
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // The paths are collected before any permission changes, so the walk never runs over a tree
    // that is half changed.
    QStringList all{root};
    while (it.hasNext())
        all << it.next();
    for (const QString& p : all) {
        QFileDevice::Permissions perms = QFileDevice::ReadOwner | QFileDevice::ReadUser;
        // A folder needs the execute bit to be entered; without it the files inside a read-only
        // backup could not be opened at all.
        if (QFileInfo(p).isDir())
            perms |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
        if (writable)
            perms |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
        QFile::setPermissions(p, perms);
    }
}

// Gives the `errors` object as compact text, "{}" when no category failed. One string comparison
// then checks the codes, the order of the categories and that no further category is listed.
QString errorsOf(const tw::BackupResult& r) { return QString::fromStdString(tw::toJson(r)["errors"].dump()); }

// Content access that records what the reader asks of it and reads the stored files.
class RecordingContent : public tw::BackupContent {
public:
    explicit RecordingContent(QStringList* log) : _log(log) {}
    QString manifestDatabase(const QString& backupDir) override
    {
        *_log << u"manifest"_qs;
        return QDir(backupDir).filePath(u"Manifest.db"_qs);
    }
    QString listedPath(const QString&, const QString& storedPath) override { return storedPath; }
    // Logs the kind of request and the first six characters of the file id, then hands back the
    // stored path unchanged, so the files of a test using this class must be stored in plain form.
    QString readablePath(const QString& id, const QString& storedPath, const std::optional<QByteArray>&, bool lazy) override
    {
        *_log << (lazy ? u"lazy "_qs : u"read "_qs) + id.left(6);
        return storedPath;
    }
    std::optional<QString> pendingFileId(const QString&) override { return std::nullopt; }

private:
    // Borrowed: the list belongs to the test and must outlive this object.
    QStringList* _log;
};

}

class TestBackupReader : public QObject {
    Q_OBJECT
private:
    // Shared by the tests that build a backup; they create their folders below it through path().
    QTemporaryDir _tmp;
    QString path(const QString& rel) const { return QDir(_tmp.path()).filePath(rel); }

private slots:
    // Qt Test calls this after each test function and each data row, also when a check failed.
    // Write permission comes back first, since entries of a read-only folder cannot be deleted.
    // removeRecursively also deletes the root itself, so it is created again for the next run.
    void cleanup()
    {
        setWritable(_tmp.path(), true);
        QDir(_tmp.path()).removeRecursively();
        QDir().mkpath(_tmp.path());
    }

    // Nothing is created, changed or left behind in the backup folder, also when it is read-only
    // and its databases are in WAL mode as on the phone.
    void readLeavesTheBackupUnchanged_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("writable folder") << false;
        QTest::newRow("read-only folder") << true;
    }

    void readLeavesTheBackupUnchanged()
    {
        QFETCH(bool, readOnly);
        const QString dir = tw::test::writeSampleBackup(path(u"out"_qs), {200, 3});
        {
            // This FixtureDb is a temporary that ends with its statement, and the enclosing block
            // ends the Manifest, so neither object is alive when the snapshot is taken.
            tw::test::FixtureDb(QDir(dir).filePath(u"Manifest.db"_qs), u"WAL"_qs);
            tw::Manifest m(dir);
            tw::test::FixtureDb(*m.filePath(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs), u"WAL"_qs);
        }
        // Taken after the switch to WAL, because that switch writes to the database files and
        // would otherwise count as a change.
        const QStringList before = snapshot(dir);
        if (readOnly)
            setWritable(dir, false);
        const tw::BackupResult result = tw::readBackupData(path(u"out/backup"_qs));
        QVERIFY(result.sms.size() > 200);
        QCOMPARE(errorsOf(result), u"{}"_qs);
        // The permissions are not part of the snapshot, and changing them leaves modification
        // times alone, so restoring them here does not disturb the comparison.
        setWritable(dir, true);
        QCOMPARE(snapshot(dir), before);
    }

    void sampleBackup()
    {
        const QString dir = tw::test::writeSampleBackup(path(u"out"_qs));
        const tw::BackupResult r = tw::readBackupData(dir);
        QVERIFY(!r.encrypted);
        QVERIFY(r.device);
        QCOMPARE(r.device->deviceName, u"iPhone de Zoé & Ana"_qs);
        QCOMPARE(r.device->lastBackupDate, u"2024-11-02T09:15:00Z"_qs);
        QStringList texts;
        for (const auto& s : r.sms)
            texts << s.datetime + u' ' + s.text;
        // Texts kept only in attributed bodies, on both sides of the spring change in Paris.
        QVERIFY(texts.contains(u"2024-03-31 03:30:00 On se voit à la crêperie demain ?"_qs));
        // Paris clocks went from 02:00 to 03:00 that night: 01:30 is 00:30 UTC and 03:30 is 01:30
        // UTC, so these two messages are one hour apart, not two. A fixed offset would get one of
        // them wrong.
        QVERIFY(texts.contains(u"2024-03-31 01:30:00 Pas encore, je regarde un film à la télé"_qs));
        QVERIFY(texts.contains(u"2024-07-14 12:04:00 Je serai là vers 21 h 30, gardez-moi une place"_qs));
        // The datetimes are written from year down to second with fixed widths, so comparing them
        // as text orders them by time.
        QVERIFY(std::is_sorted(r.sms.begin(), r.sms.end(),
                               [](const auto& a, const auto& b) { return a.datetime < b.datetime; }));
        // Each item counts 1 if its path is empty or exists. A path that leads nowhere subtracts
        // 1000, so it cannot be hidden by the others: five good items and one broken give 5 - 1000
        // = -995, not 6.
        int media = 0;
        for (const auto& s : r.sms)
            for (const auto& m : s.media)
                media += m.path.isEmpty() || QFileInfo::exists(m.path) ? 1 : -1000;
        QCOMPARE(media, 6);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("no backup") << u"none"_qs << u"Aucune sauvegarde trouvée"_qs;
        QTest::newRow("encrypted without keys") << u"encrypted"_qs << u"Sauvegarde chiffrée"_qs;
        // A Manifest.db that is not SQLite is damaged unless Manifest.plist says the backup is encrypted.
        QTest::newRow("random bytes") << u"random"_qs << u"Sauvegarde endommagée"_qs;
        QTest::newRow("text") << u"text"_qs << u"Sauvegarde endommagée"_qs;
        QTest::newRow("empty") << u"empty"_qs << u"Sauvegarde endommagée"_qs;
        QTest::newRow("random bytes, encrypted") << u"random encrypted"_qs << u"Sauvegarde chiffrée"_qs;
    }

    void failures()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        // The backup goes into a subfolder while the read is given its parent, so the reader has
        // to look below the folder it receives. The error is still expected to carry the parent's
        // path.
        QDir().mkpath(path(u"b/sub"_qs));
        if (setup == u"encrypted") {
            BackupBuilder b(path(u"b/sub"_qs));
            b.writeManifestDb();
            b.writeManifestPlist(true);
        }
        // Stays empty for the "empty" row, which therefore writes a Manifest.db of zero bytes.
        QByteArray manifest;
        // The bytes come from a formula, so each run sees the same file. They begin 13, 151, 38,
        // which is not the text an SQLite file starts with.
        if (setup.startsWith(u"random"))
            for (int i = 0; i < 4096; ++i)
                manifest += char((i * 7919 + 13) % 251);
        else if (setup == u"text")
            manifest = "Files: none of them\n";
        if (setup.startsWith(u"random") || setup == u"text" || setup == u"empty") {
            QFile f(path(u"b/sub/Manifest.db"_qs));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(manifest);
        }
        // The leading space matters: it matches "random encrypted" but not the plain "encrypted"
        // row, whose plist was already written above.
        if (setup.endsWith(u" encrypted"))
            BackupBuilder(path(u"b/sub"_qs)).writeManifestPlist(true);
        // Reaching QFAIL means the read returned normally. Only FileSystemError is handled here,
        // so an exception of an unrelated type does not satisfy the test.
        try {
            tw::readBackupData(path(u"b"_qs));
            QFAIL("no error");
        } catch (const tw::FileSystemError& e) {
            QCOMPARE(e.message(), message);
            QCOMPARE(e.path(), path(u"b"_qs));
        }
    }

    void encryptedBackupsReadThroughTheGivenContent()
    {
        BackupBuilder b(path(u"b"_qs));
        b.writeManifestPlist(true);
        {
            // The inner block ends the database builder before the manifest is written and the
            // backup is read.
            tw::test::SmsDbBuilder sms(b.reserveFile(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs));
            sms.message(tw::test::appleNanos(u"2024-01-01T00:00:00Z"_qs), u"chiffré"_qs, true, 0);
        }
        b.writeManifestDb();
        QStringList log;
        // The plist marks the backup as encrypted, yet the read succeeds because the caller
        // supplies the content access. The log is declared before the result, so the pointer to it
        // stays valid throughout.
        const tw::BackupResult r = tw::readBackupData(path(u"b"_qs), [&log](const QString&) {
            return std::make_unique<RecordingContent>(&log);
        });
        QVERIFY(r.encrypted);
        QCOMPARE(r.sms.size(), size_t(1));
        // The whole log is compared, so the manifest is requested once and first, and sms.db is
        // the only file requested, with the non-lazy form.
        QCOMPARE(log, QStringList({u"manifest"_qs, u"read "_qs + BackupBuilder::fileId(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs).left(6)}));
    }

    // A failure while locating a database, or while querying it, fails its category with an entry in
    // `errors` rather than passing for an empty database.
    void categoryErrors_data()
    {
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<QString>("errors");
        // Every extractor that looks its database up by exact path meets the broken manifest.
        QTest::newRow("manifest query fails")
            << u"no file column"_qs
            << u"{\"sms\":\"sqlite 1\",\"calls\":\"sqlite 1\",\"contacts\":\"sqlite 1\",\"calendar\":\"sqlite 1\","
               "\"safari\":\"sqlite 1\",\"photos\":\"sqlite 1\"}"_qs;
        // 26 is SQLite's code for a file that is not a database; the row above has 1, its generic
        // error, from a query on a missing column.
        QTest::newRow("garbage sms.db") << u"garbage"_qs << u"{\"sms\":\"sqlite 26\"}"_qs;
    }

    void categoryErrors()
    {
        QFETCH(QString, breakage);
        QFETCH(QString, errors);
        BackupBuilder b(path(u"b"_qs));
        // The garbage is present in both rows. When the manifest query is broken, the lookup fails
        // before this file is opened, so sms reports code 1 and not 26.
        b.addFile(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs, QByteArray(8192, 'g'));
        b.writeManifestDb();
        if (breakage == u"no file column") {
            // The database object lives only inside this branch, so it is gone before the backup
            // is read.
            tw::test::FixtureDb db(QDir(path(u"b"_qs)).filePath(u"Manifest.db"_qs));
            db.exec(u"ALTER TABLE Files DROP COLUMN file"_qs);
        }
        const tw::BackupResult r = tw::readBackupData(path(u"b"_qs));
        QVERIFY(r.sms.empty());
        QCOMPARE(errorsOf(r), errors);
    }

    // A database the manifest lists whose stored file is missing (an incomplete copy), or is something
    // other than a regular file, fails its category; the others are read, and an app the manifest
    // has no row for is no failure.
    void listedDatabasesWhoseFilesAreMissing_data()
    {
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("errors");
        QTest::newRow("sms.db deleted") << QStringList{u"Library/SMS/sms.db"_qs} << u"none"_qs
                                        << u"{\"sms\":\"StoredFileMissing\"}"_qs;
        QTest::newRow("a pipe in its place") << QStringList{u"Library/SMS/sms.db"_qs} << u"fifo"_qs
                                             << u"{\"sms\":\"StoredFileMissing\"}"_qs;
        QTest::newRow("a link in its place") << QStringList{u"Library/AddressBook/AddressBook.sqlitedb"_qs} << u"link"_qs
                                             << u"{\"contacts\":\"StoredFileMissing\"}"_qs;
        QTest::newRow("a folder in its place") << QStringList{u"Library/Calendar/Calendar.sqlitedb"_qs} << u"folder"_qs
                                               << u"{\"calendar\":\"StoredFileMissing\"}"_qs;
        // The expected errors name whatsapp before notes although the files are listed the other
        // way round: their order does not follow the order of removal.
        QTest::newRow("found by pattern") << QStringList{u"NoteStore.sqlite"_qs, u"ChatStorage.sqlite"_qs} << u"none"_qs
                                          << u"{\"whatsapp\":\"StoredFileMissing\",\"notes\":\"StoredFileMissing\"}"_qs;
    }

    void listedDatabasesWhoseFilesAreMissing()
    {
        QFETCH(QStringList, gone);
        QFETCH(QString, replacement);
        QFETCH(QString, errors);
        const QString backup = tw::test::writeSampleBackup(path(u"s"_qs));
        {
            tw::Manifest m(backup);
            // "%" matches every path, and the rows are then chosen by the end of the path, so an
            // entry of `gone` may be a bare file name or include folders.
            for (const tw::BackupFile& f : m.find(u"%"_qs)) {
                if (!std::any_of(gone.begin(), gone.end(), [&](const QString& g) { return f.relativePath.endsWith(g); }))
                    continue;
                // Opening a pipe without a writer would block, so this case passes only if the
                // reader does not wait on it. The link points to Manifest.db, a valid SQLite file,
                // so the expected error comes from the link itself and not from a bad target.
                if (replacement == u"fifo")
                    tw::test::replaceWithPipe(f.localPath);
                else if (replacement == u"link")
                    tw::test::replaceWithLink(f.localPath, QDir(backup).filePath(u"Manifest.db"_qs));
                else if (replacement == u"folder")
                    QVERIFY(QFile::remove(f.localPath) && QDir().mkpath(f.localPath));
                else
                    QVERIFY(QFile::remove(f.localPath));
            }
        }
        const tw::BackupResult r = tw::readBackupData(backup);
        QCOMPARE(errorsOf(r), errors);
        // Guards against the damage spreading: some category must have succeeded, and calls, which
        // no row touches, must hold records.
        QVERIFY(!tw::everyCategoryFailed(r));
        QVERIFY(!r.calls.empty());
    }

    // A copy that kept only Manifest.db: every category fails, which the explorer shows as a failure.
    void backupWithoutItsStoredFilesFailsEveryCategory()
    {
        const QString backup = tw::test::writeSampleBackup(path(u"s"_qs));
        // Only the folders are removed, so Manifest.db at the top level survives and still lists
        // files that are gone.
        for (const QString& sub : QDir(backup).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QVERIFY(QDir(QDir(backup).filePath(sub)).removeRecursively());
        const tw::BackupResult r = tw::readBackupData(backup);
        QVERIFY(tw::everyCategoryFailed(r));
        for (const tw::CategoryError& e : r.errors)
            QCOMPARE(e.code, u"StoredFileMissing"_qs);

        // Without the rows, the same backup is an empty one: no app was ever installed.
        BackupBuilder empty(path(u"e"_qs));
        empty.writeManifestDb();
        // This is the counterpart of the case above: a row without its file is an error, while no
        // row at all is not.
        QCOMPARE(errorsOf(tw::readBackupData(path(u"e"_qs))), u"{}"_qs);
    }

    // A view that never ends, or whose joins fan out, stands where the calendar's table is expected:
    // it is refused before it runs, its category is named in `errors` and the others are read.
    // (A query of the readers' own that runs too long stops at its step budget: tst_query_budget.)
    void endlessQueriesFailTheirCategory_data()
    {
        QTest::addColumn<QString>("view");
        QTest::newRow("recursive view") << u"recursive"_qs;
        QTest::newRow("fan-out through views") << u"fan-out"_qs;
    }

    void endlessQueriesFailTheirCategory()
    {
        QFETCH(QString, view);
        BackupBuilder b(path(u"b"_qs));
        if (view == u"recursive")
            tw::test::addCalendarRecursiveView(b);
        else
            tw::test::addCalendarFanOutView(b, 3000);
        {
            // A sound sms.db next to the broken calendar shows that the refusal stays within its
            // category.
            tw::test::SmsDbBuilder sms(b.reserveFile(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs));
            sms.message(tw::test::appleNanos(u"2024-01-01T00:00:00Z"_qs), u"lu"_qs, true, 0);
        }
        b.writeManifestDb();
        const tw::BackupResult r = tw::readBackupData(path(u"b"_qs));
        QVERIFY(r.calendar.empty());
        QCOMPARE(r.sms.size(), size_t(1));
        QCOMPARE(errorsOf(r), u"{\"calendar\":\"NotATable\"}"_qs);
        QVERIFY(!tw::everyCategoryFailed(r));
    }

    // An sms.db whose messages compute values far larger than the file (hundreds of megabytes per
    // row from a 50 KB file) fails its category at once, in bounded memory: read in a child limited
    // to 1 GiB of address space that must be done within 10 s.
    void computedValuesFailTheirCategory_data()
    {
        // The enum travels as an int, a type that test columns accept without registration, and is
        // cast back where the backup is built.
        QTest::addColumn<int>("kind");
        QTest::newRow("printf view") << int(tw::test::ComputedSms::PrintfView);
        QTest::newRow("randomblob view") << int(tw::test::ComputedSms::RandomBlobView);
        QTest::newRow("generated column") << int(tw::test::ComputedSms::GeneratedColumn);
    }

    // Runs twice. The first process has no fixture path, so it builds the backup, starts this same
    // function again under the limits and checks that it exits with 0. The second process receives
    // the backup's path and does the actual read.
    void computedValuesFailTheirCategory()
    {
        QFETCH(int, kind);
        const QString child = tw::test::memoryLimitedFixture();
        if (child.isEmpty()) {
            const QString backup = path(u"computed-%1"_qs.arg(kind));
            BackupBuilder b(backup);
            tw::test::addSmsWithComputedValues(b, tw::test::ComputedSms(kind));
            // "function:row" is how Qt Test selects a single data row, so the child repeats only
            // the row that started it.
            const QString function = u"computedValuesFailTheirCategory:"_qs + QString::fromLatin1(QTest::currentDataTag());
            QCOMPARE(tw::test::runTestFunctionWithMemoryLimit(function, backup, 1LL << 30, 10000), 0);
            // The parent must stop here; going on would read with an empty path and without the
            // memory limit.
            return;
        }
        const tw::BackupResult r = tw::readBackupData(child);
        QVERIFY(r.sms.empty());
        QCOMPARE(errorsOf(r), u"{\"sms\":\"NotATable\"}"_qs);
    }

    // A Manifest.db that SQLite cannot open (here: no permission to read it) fails the read with a
    // sentence that names the file, under the SQLite error's name.
    void unreadableManifestSaysSo()
    {
        // Works in two processes like computedValuesFailTheirCategory: the parent prepares the
        // backup, and the child, which is given its path, reads it without root's power to ignore
        // file permissions.
        const QString child = tw::test::unprivilegedFixture();
        if (child.isEmpty()) {
            const QString backup = tw::test::writeSampleBackup(path(u"s"_qs));
            const QString manifest = QDir(backup).filePath(u"Manifest.db"_qs);
            QVERIFY(QFile::setPermissions(manifest, QFileDevice::WriteOwner));
            const int code = tw::test::runTestFunctionUnprivileged(u"unreadableManifestSaysSo"_qs, backup);
            // Restored before the result is checked, because QSKIP and a failing QCOMPARE both
            // leave the function at once.
            QFile::setPermissions(manifest, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            if (code == tw::test::kNoUserNamespace)
                QSKIP("no user namespace to take root's power over files away");
            QCOMPARE(code, 0);
            return;
        }
        // Fixes the language so that the sentence does not depend on the machine. The parent has
        // returned by now, so the setting only touches the child process.
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QLocale::English)));
        try {
            tw::readBackupData(child);
            QFAIL("no error");
        } catch (const tw::UnreadableManifestError& e) {
            // 14 is SQLite's code for a file it cannot open. The name carries that code, while the
            // text is the localized sentence shown with it.
            QCOMPARE(e.name(), u"sqlite 14"_qs);
            QCOMPARE(e.text(), l10n::tr().reportManifestUnreadable(u"sqlite 14"_qs));
            QVERIFY(e.text().contains(u"Manifest.db"_qs));
        }
    }

    // A Manifest.db cut after its header: every category fails, which the explorer shows as a failure.
    void truncatedManifestFailsEveryCategory()
    {
        const QString backup = tw::test::writeSampleBackup(path(u"s"_qs));
        QFile manifest(QDir(backup).filePath(u"Manifest.db"_qs));
        // SQLite's header takes exactly the first 100 bytes, so the file still starts like a
        // database but has no pages to query. Unlike the random bytes in failures(), this does not
        // throw: the read returns a result with an error for each category.
        QVERIFY(manifest.resize(100));
        const tw::BackupResult r = tw::readBackupData(backup);
        QCOMPARE(r.errors.size(), tw::kCategories.size());
        QVERIFY(tw::everyCategoryFailed(r));
    }

    // Keys that repeat make the joins fan out far beyond what the databases store: the categories
    // are named in `errors` rather than read to exhaustion or cut silently.
    void repeatedKeysAreReported()
    {
        BackupBuilder b(path(u"b"_qs));
        // The 30 messages would each join 30 sessions with the same key, 30 * 30 = 900 rows. Both
        // categories must come back empty, so a partial list is not accepted either.
        tw::test::addWhatsappFanOut(b, 30, 30);
        tw::test::addNotesFanOut(b, 12, 4096);
        b.writeManifestDb();
        const tw::BackupResult r = tw::readBackupData(path(u"b"_qs));
        QVERIFY(r.whatsapp.empty());
        QVERIFY(r.notes.empty());
        QCOMPARE(errorsOf(r), u"{\"whatsapp\":\"TooManyRecords\",\"notes\":\"TooManyRecords\"}"_qs);

        // One session and one note keyed 1 join once per row: read in full.
        BackupBuilder single(path(u"c"_qs));
        // Same helpers with the repetition reduced to 1: the 30 messages then give 30 records,
        // which shows that the refusal comes from the repeated keys and not from the data itself.
        tw::test::addWhatsappFanOut(single, 1, 30);
        tw::test::addNotesFanOut(single, 1, 4096);
        single.writeManifestDb();
        const tw::BackupResult s = tw::readBackupData(path(u"c"_qs));
        QCOMPARE(s.whatsapp.size(), size_t(30));
        QCOMPARE(s.notes.size(), size_t(1));
        QVERIFY(s.errors.empty());
    }

    void enrich_data()
    {
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("name");
        QTest::newRow("international form") << u"+33 6 12 34 56 78"_qs << u"Zoé Lefèvre"_qs;
        // The contact is stored as 06 12 34 56 78; the international and national forms share the
        // last nine digits, 612345678.
        QTest::newRow("same digits, national form") << u"0612345678"_qs << u"Zoé Lefèvre"_qs;
        QTest::newRow("first contact of a shared number") << u"+33698765432"_qs << u"Ana"_qs;
        QTest::newRow("e-mail") << u"zoe@example.fr"_qs << QString();
        QTest::newRow("short number matched whole") << u"36 15"_qs << u"Service"_qs;
        // Its digits, 123615, end in the stored 3615. A short number must match as a whole, so no
        // name is found.
        QTest::newRow("short number is no suffix") << u"1236 15"_qs << QString();
        QTest::newRow("unnamed contact never names") << u"0700000000"_qs << QString();
        QTest::newRow("unknown") << u"+1 415 555 0100"_qs << QString();
    }

    void enrich()
    {
        QFETCH(QString, handle);
        QFETCH(QString, name);
        tw::BackupResult r;
        // The order counts: the third and fourth contacts have the same number in two forms, and
        // the earlier one must win. The first is a placeholder for a missing name and must count
        // as unnamed despite the spaces around it.
        r.contacts = {{u" (sans nom) "_qs, u"07 00 00 00 00"_qs, {}},
                      {u"Zoé Lefèvre"_qs, u"06 12 34 56 78, zoe"_qs, {}},
                      {u"Ana"_qs, u"+33 6 98 76 54 32"_qs, {}},
                      {u"Bruno"_qs, u"06 98 76 54 32"_qs, {}},
                      {u"Service"_qs, u"3615"_qs, {}}};
        r.sms.push_back({{}, {}, u"c"_qs, handle, u"t"_qs, {}, {}});
        r.calls.push_back({{}, {}, handle, u"0:00"_qs, {}});
        // One chat already has a name and the next has an empty one: enrich must keep the first
        // and fill only the second.
        r.whatsapp.push_back({{}, {}, handle, {}, u"t"_qs, {}, u"déjà"_qs});
        r.whatsapp.push_back({{}, {}, handle, {}, u"t"_qs, {}, u""_qs});
        tw::enrich(r);
        // For rows without a match, this expects a name that is set but empty, not an unset one.
        // noNamedContactsAddNoNames covers the case where it stays unset.
        QCOMPARE(r.sms[0].name, std::optional(name));
        QCOMPARE(r.calls[0].name, std::optional(name));
        QCOMPARE(r.whatsapp[0].name, std::optional(u"déjà"_qs));
        QCOMPARE(r.whatsapp[1].name, std::optional(name));
    }

    // What the address book knows of a message's other party, found by phone or by e-mail address.
    void knownPersonOfMessages()
    {
        tw::BackupResult r;
        tw::ContactRecord zoe{u"Zoé Lefèvre"_qs, u"06 12 34 56 78"_qs, u"Zoe.Lefevre@example.fr"_qs,
                              u"Zoé"_qs, u"Lefèvre"_qs, u"Zouzou"_qs, u"Atelier"_qs};
        r.contacts = {{u"(sans nom)"_qs, u"07 00 00 00 00"_qs, {}}, zoe};
        r.sms.push_back({{}, {}, u"c"_qs, u"+33612345678"_qs, u"t"_qs, {}, {}});
        // The domain is spelled in other letter case than in the contact, so e-mail addresses have
        // to match regardless of case.
        r.sms.push_back({{}, {}, u"c"_qs, u"zoe.lefevre@EXAMPLE.fr"_qs, u"t"_qs, {}, {}});
        r.sms.push_back({{}, {}, u"c"_qs, u"+33700000000"_qs, u"t"_qs, {}, {}});
        r.whatsapp.push_back({{}, {}, u"Zouzou"_qs, u"+33612345678"_qs, u"t"_qs, {}, {}});
        tw::enrich(r);
        // The three messages reach the same contact by phone, by e-mail and through a chat, and
        // must all give the same names and addresses, spelled as the contact has them.
        for (const tw::KnownPersonRef& known : {r.sms[0].known, r.sms[1].known, r.whatsapp[0].known}) {
            QVERIFY(known);
            QCOMPARE(known->names, (QStringList{u"Zoé Lefèvre"_qs, u"Zoé"_qs, u"Lefèvre"_qs, u"Zouzou"_qs, u"Atelier"_qs}));
            QCOMPARE(known->addresses, (QStringList{u"06 12 34 56 78"_qs, u"Zoe.Lefevre@example.fr"_qs}));
        }
        // A contact without a name is still a known person, but the placeholder must not be passed
        // on as a name.
        QVERIFY(r.sms[2].known);
        QCOMPARE(r.sms[2].known->names, QStringList());
        // The message gets this word only through `known`, so its absence shows that `known` is
        // left out of the JSON.
        QVERIFY(tw::toJson(r.sms[0]).dump().find("Zouzou") == std::string::npos);
    }

    void noNamedContactsAddNoNames()
    {
        tw::BackupResult r;
        // Neither contact can name a number: the first has only the placeholder, the second has a
        // name but no phone. The name then stays unset and its key is missing from the JSON.
        r.contacts = {{u"(sans nom)"_qs, u"0612345678"_qs, {}}, {u"Sans numéro"_qs, u""_qs, u"a@b.c"_qs}};
        r.sms.push_back({{}, {}, u"c"_qs, u"0612345678"_qs, u"t"_qs, {}, {}});
        tw::enrich(r);
        QVERIFY(!r.sms[0].name);
        QVERIFY(!tw::toJson(r.sms[0]).contains("name"));
    }

    void errorCodes()
    {
        // The extended code is kept whole: 1544 is 8 + 6 * 256 and is not reduced to its primary
        // code 8.
        QCOMPARE(tw::errorCode(tw::SqliteError(1544, u"x"_qs)), u"sqlite 1544"_qs);
        QCOMPARE(tw::errorCode(tw::FileSystemError(u"m"_qs, u"p"_qs)), u"FileSystemError"_qs);
        // Exceptions without a code or name of their own share the generic "Exception".
        QCOMPARE(tw::errorCode(std::runtime_error("x")), u"Exception"_qs);
    }

    void jsonKeepsTheFieldOrder()
    {
        tw::BackupResult r;
        tw::MediaItem voice{tw::MediaKind::Audio, u"/p"_qs, u"opus"_qs, u"a.opus"_qs, 12.5};
        r.whatsapp.push_back({u"d"_qs, tw::MessageDirection::Received, u"Anna"_qs, u"+33612345678"_qs, u"Message vocal"_qs, {voice}, u"Anna B"_qs});
        // No media and no name are given here, so both keys must be missing from this record,
        // while the chat message above shows them present.
        r.sms.push_back({u"d"_qs, tw::MessageDirection::Sent, u"c"_qs, u"h"_qs, u"t"_qs, {}, {}});
        r.errors.push_back({tw::Category::Whatsapp, u"CryptoError"_qs});
        // Comparing the complete text pins the order of the keys, the translated directions, and
        // the empty lists and empty device that are written out rather than dropped.
        QCOMPARE(QString::fromStdString(tw::toJson(r).dump()),
                 uR"({"sms":[{"datetime":"d","direction":"envoyé","contact":"c","handle":"h","text":"t"}],)"
                 uR"("calls":[],"contacts":[],"whatsapp":[{"datetime":"d","direction":"reçu","chat":"Anna",)"
                 uR"("number":"+33612345678","text":"Message vocal","media":[{"kind":"audio","path":"/p","ext":"opus",)"
                 uR"("name":"a.opus","duration":12.5}],"name":"Anna B"}],"notes":[],"calendar":[],"safari":[],)"
                 uR"("photos":[],"device":{},"errors":{"whatsapp":"CryptoError"},"encrypted":false})"_qs);
    }
};

QTEST_GUILESS_MAIN(TestBackupReader)
#include "tst_backupreader.moc"
