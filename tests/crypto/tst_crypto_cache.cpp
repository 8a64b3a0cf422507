/*
 * Exercises decryption of an encrypted backup, from single files up to the process-wide
 * BackupCrypto service. Most tests write a synthetic backup into a temporary folder, unlock it,
 * then decrypt through decryptedCopy, readBackupData or BackupCrypto::materialize and compare
 * bytes, paths and error texts. Keys must be obtained before a cache path can be computed or a
 * file decrypted, and that path is where the plain copy appears. BackupCrypto keeps its state
 * across calls, so init() resets the services before each test. Other tests cover the cache folder
 * itself: its permissions, its naming, and what a purge may remove.
 */
#include "platform/BackgroundPool.h"
#include "platform/Crypto.h"
#include "crypto/BackupCrypto.h"
#include "reader/BackupCryptoContent.h"
#include "reader/BackupReader.h"
#include "crypto/DecryptedCache.h"
#include "crypto/DecryptedCacheCopy.h"
#include "errors/FileSystemError.h"
#include "crypto/KeybagUnlock.h"
#include "services/ProcessServices.h"
#include "support/EncryptedBackup.h"

#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

using namespace tw;
using namespace tw::test;

namespace {

// An unreadable file gives "(missing)" rather than an empty array, so a comparison can tell an
// absent copy from an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folders, so callers can write straight to nested paths such as "ab/abcd"
    // without preparing them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Turns a thrown Error into "name: message", so one string comparison checks both its type and its
// text. A run without an error gives "(no error)", which matches none of the expected texts;
// exceptions not derived from Error pass through to the caller.
QString failureOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const Error& e) {
        return e.name() + u": "_qs + e.message();
    }
    return u"(no error)"_qs;
}

// Waits by running the event loop in slices of up to 20 ms, so anything queued to the test thread
// is still delivered while a worker finishes. It returns false once ms has passed, and callers
// must check that before calling result(), which would block on an unfinished future.
template <typename T>
bool settle(const QFuture<T>& f, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!f.isFinished() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return f.isFinished();
}

// Lists bare file names from the whole tree, hidden files included, so that a leftover temporary
// file shows up even if its name starts with a dot.
QStringList entries(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QFileInfo(it.next()).fileName();
    return out;
}

// A messages database with one message carrying one attachment.
QByteArray smsDatabase(const QString& attachmentPath)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(u"sms.db"_qs));
    sqlite3* db = nullptr;
    sqlite3_open(path.constData(), &db);
    const QByteArray sql =
        "CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL);"
        "CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, date INTEGER, text TEXT, attributedBody BLOB,"
        " is_from_me INTEGER DEFAULT 0, service TEXT, handle_id INTEGER DEFAULT 0);"
        "CREATE TABLE chat (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, chat_identifier TEXT, display_name TEXT);"
        "CREATE TABLE chat_message_join (chat_id INTEGER, message_id INTEGER);"
        "CREATE TABLE attachment (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, filename TEXT, uti TEXT, mime_type TEXT,"
        " transfer_name TEXT);"
        "CREATE TABLE message_attachment_join (message_id INTEGER, attachment_id INTEGER);"
        "INSERT INTO handle VALUES (1, '+33612345678');"
        "INSERT INTO message VALUES (1, 700000000000000000, 'Bonjour Élodie', NULL, 0, 'iMessage', 1);"
        "INSERT INTO attachment VALUES (1, '~/" + attachmentPath.toUtf8() + "', 'public.jpeg', 'image/jpeg', 'IMG_1.JPG');"
        "INSERT INTO message_attachment_join VALUES (1, 1);";
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    // The connection is closed before the file is read back, so the returned bytes are those of a
    // finished database. They no longer depend on the temporary folder, which disappears on
    // return.
    sqlite3_close(db);
    return readAll(dir.filePath(u"sms.db"_qs));
}

// The same relative path serves twice: smsDatabase() stores it behind "~/" as the attachment's
// filename, and the backup holds a file under it in MediaDomain. That match is what lets the
// message reader find the photo.
const QString kPhoto = u"Library/SMS/Attachments/ab/01/guid/IMG_1.JPG"_qs;

}

class TestCryptoCache : public QObject {
    Q_OBJECT

    QTemporaryDir _work;

    // Unlocks through the service, so the keys are also held for keysFor() and materialize(),
    // unlike a direct unlockBackup() call. The function returns a value, which rules out QVERIFY,
    // so a timeout ends the run with qFatal; a failed unlock is thrown again by result().
    BackupKeys unlocked(const QString& dir)
    {
        QFuture<BackupKeys> f = BackupCrypto::unlock(dir, u"test1234"_qs);
        if (!settle(f))
            qFatal("unlock did not finish");
        return f.result();
    }

private slots:
    void init()
    {
        // QtTest calls init() before each test function and each data row. The "no backup
        // unlocked" row further down counts on no keys being left from an earlier test.
        ProcessServices::reset();
    }

    void decryptsInChunksByteForByte_data()
    {
        QTest::addColumn<qsizetype>("length");
        QTest::newRow("empty") << qsizetype(0);
        QTest::newRow("one block") << qsizetype(16);
        // 4 MiB is exactly 262144 blocks of 16 bytes, so the remaining 17 bytes are one whole
        // block and one byte. Both the chaining across the chunk border and the removal of the
        // final padding are checked.
        QTest::newRow("4 MiB + 17: two chunks") << qsizetype(4 * 1024 * 1024 + 17);
    }
    void decryptsInChunksByteForByte()
    {
        QFETCH(qsizetype, length);
        QByteArray plain(length, Qt::Uninitialized);
        // Fills every byte, as the array starts uninitialized. For i = 1 the value is 7919 >> 3 =
        // 989, stored as byte 221. Bytes 16 apart always differ, so a repeated or shifted block
        // breaks the comparison.
        for (qsizetype i = 0; i < length; ++i)
            plain[i] = char((i * 7919) >> 3);
        const QByteArray key(32, '\x42');
        // Nothing in the test creates "out", so the first row also requires decryptFile to make
        // the destination's parent folder. Later rows write over the copy left by the row before.
        const QString src = _work.filePath(u"chunks.enc"_qs), dst = _work.filePath(u"out/chunks"_qs);
        writeAll(src, aesCbcEncrypt(key, plain));
        decryptFile(src, dst, key);
        QVERIFY(readAll(dst) == plain);
    }

    void removesOnlyARealPad_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("removed");
        // A pad of n bytes is n bytes of value n, with n from 1 to 16. Here the last byte is 3 and
        // so are the two before it, so three bytes go.
        QTest::newRow("03 03 03") << QByteArray("\x03\x03\x03", 3) << 3;
        // The 10 is hexadecimal: sixteen bytes of value 16 form a whole block of padding.
        QTest::newRow("full block of 10") << QByteArray(16, '\x10') << 16;
        // Zero is no valid pad length, so the data stays whole.
        QTest::newRow("ends in 00") << QByteArray("\x01\x00", 2) << 0;
        // 0x11 is 17, more than a 16-byte block can hold.
        QTest::newRow("ends in 11") << QByteArray("\x11", 1) << 0;
        // The last byte claims two bytes of padding, but the one before it is 5, so nothing may be
        // cut.
        QTest::newRow("02 after 05") << QByteArray("\x05\x02", 2) << 0;
    }
    void removesOnlyARealPad()
    {
        QFETCH(QByteArray, tail);
        QFETCH(int, removed);
        // The text is always 32 bytes, two full blocks. With the three-byte tail it is 29 letters
        // and then 03 03 03, and the expected result is the first 29 bytes.
        QByteArray plain = QByteArray(32 - tail.size(), 'a') + tail;
        const QByteArray key(32, '\x24');
        const QString src = _work.filePath(u"pad.enc"_qs), dst = _work.filePath(u"pad.out"_qs);
        // With false no padding is added, so the tail itself is the end of the decrypted data.
        // Added padding would be stripped instead and the tail would never be examined.
        writeAll(src, aesCbcEncrypt(key, plain, false));
        decryptFile(src, dst, key);
        QCOMPARE(readAll(dst), plain.left(plain.size() - removed));
    }

    void failedDecryptionLeavesNothingBehind()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(u"odd.enc"_qs), dst = dir.filePath(u"copy/odd"_qs);
        // 100 is not a multiple of 16 (6 × 16 = 96), so the file cannot be whole AES-CBC blocks
        // and is refused.
        writeAll(src, QByteArray(100, 'z'));
        writeAll(dst, "earlier copy");
        QCOMPARE(failureOf([&] { decryptFile(src, dst, QByteArray(32, 'k')); }),
                 u"CryptoError: fichier chiffré de taille invalide"_qs);
        QCOMPARE(readAll(dst), QByteArray("earlier copy"));
        // Besides the untouched earlier copy, only the source may remain; a partly written
        // temporary file would appear as a third entry.
        QCOMPARE(entries(dir.path()), QStringList({u"odd.enc"_qs, u"odd"_qs}));
    }

    void fileKeyProblems_data()
    {
        // Variant 0 passes no blob, 1 renames the key entry inside the blob, 2 puts the row's
        // protection class into the blob, and 3 damages the wrapped key. The protection column
        // only matters for variant 2.
        QTest::addColumn<int>("variant");
        QTest::addColumn<qint64>("protection");
        QTest::addColumn<QString>("error");
        QTest::newRow("no blob") << 0 << qint64(3) << u"CryptoError: clé de fichier absente"_qs;
        QTest::newRow("blob without EncryptionKey") << 1 << qint64(3) << u"CryptoError: clé de fichier absente"_qs;
        QTest::newRow("class 7 not in the keybag") << 2 << qint64(7) << u"UnsupportedBackup: classe de protection 7 absente"_qs;
        // Wider than 32 bits: never taken for class 3, whose key would unwrap it.
        QTest::newRow("class 2^32 + 3") << 2 << qint64(4294967299) << u"UnsupportedBackup: classe de protection 4294967299 absente"_qs;
        QTest::newRow("negative class") << 2 << qint64(-1) << u"UnsupportedBackup: classe de protection -1 absente"_qs;
        QTest::newRow("tampered wrapped key") << 3 << qint64(3) << u"CryptoError: clé de fichier illisible"_qs;
    }
    void fileKeyProblems()
    {
        QFETCH(int, variant);
        QFETCH(qint64, protection);
        QFETCH(QString, error);
        QTemporaryDir dir;
        EncryptedBackupBuilder builder;
        const QString id = fileIdFor(u"HomeDomain"_qs, u"x.db"_qs);
        // Four little-endian bytes for the class, then the 32-byte file key wrapped to 40 bytes,
        // 44 in all. The key is always wrapped for class 3, even in the rows whose blob names
        // another class.
        QByteArray wrapped = le32(3) + aesWrapKey(builder.classKey(3), QByteArray(32, 'f'));
        std::optional<QByteArray> blob;
        if (variant == 1) {
            // The replacement has the same length, so the rest of the blob keeps its layout and
            // only the lookup of the key entry fails.
            blob = EncryptedBackupBuilder::fileBlob(3, wrapped, u"x.db"_qs, 5).replace("EncryptionKey", "EncryptionKez");
        } else if (variant == 2) {
            blob = EncryptedBackupBuilder::fileBlob(protection, wrapped, u"x.db"_qs, 5);
        } else if (variant == 3) {
            // Index 10 lies past the four class bytes, inside the wrapped key. Flipping one bit
            // there makes the integrity check of AES key unwrapping fail, so no wrong key comes
            // out.
            wrapped[10] = char(wrapped[10] ^ 1);
            blob = EncryptedBackupBuilder::fileBlob(3, wrapped, u"x.db"_qs, 5);
        }
        builder.addRawFile(id, u"HomeDomain"_qs, u"x.db"_qs, blob, aesCbcEncrypt(QByteArray(32, 'f'), "plain"));
        builder.write(dir.path());
        // Unlocks directly with a cache folder inside the temporary one, so the test goes through
        // neither BackupCrypto nor its shared cache root.
        BackupKeys keys = unlockBackup(dir.path(), u"test1234"_qs, dir.filePath(u"cache"_qs));
        QCOMPARE(failureOf([&] { decryptedCopy(keys, id, blob); }), error);
        QVERIFY(!QFileInfo::exists(keys.cachePath(id)));
    }

    // A copy is reused while its source keeps the recorded size and modification time, whatever
    // the clocks say, and made again when either changes.
    void freshnessFollowsTheRecordedSource()
    {
        QTemporaryDir dir;
        EncryptedBackupBuilder builder;
        const QString id = builder.addFile(u"HomeDomain"_qs, u"x.db"_qs, "first");
        builder.write(dir.path());
        // Stored files sit in a subfolder named after the first two characters of their id:
        // "abcd…" is at "ab/abcd…".
        const QString stored = QDir(dir.path()).filePath(id.left(2) + u'/' + id);
        const QString manifest = QDir(dir.path()).filePath(u"Manifest.db"_qs);
        // Both sources are dated a year ahead before the first decryption. A rule that asked for a
        // copy newer than its source would then decrypt on every call.
        const QDateTime future = QDateTime::currentDateTimeUtc().addYears(1);
        for (const QString& source : {stored, manifest}) {
            QFile f(source);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(future, QFileDevice::FileModificationTime));
        }
        const BackupKeys keys = unlockBackup(dir.path(), u"test1234"_qs, dir.filePath(u"cache"_qs));
        const std::optional<QByteArray> blob = EncryptedBackupBuilder::fileBlob(
            3, le32(3) + aesWrapKey(builder.classKey(3), builder.fileKey(id)), u"x.db"_qs, 5);
        const QString copy = decryptedCopy(keys, id, blob);
        const QString manifestCopy = decryptedManifest(keys);
        QCOMPARE(readAll(copy), QByteArray("first"));

        // Dated back, so a second decryption would show as a newer time.
        const QDateTime marker = QDateTime::fromSecsSinceEpoch(1000000000, Qt::UTC);
        const auto mark = [&](const QString& path) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(marker, QFileDevice::FileModificationTime));
        };
        mark(copy);
        mark(manifestCopy);
        // The same path must come back, and the dates checked below must still be the marker. Any
        // rewrite would have stamped the current time.
        QCOMPARE(decryptedCopy(keys, id, blob), copy);
        QCOMPARE(decryptedManifest(keys), manifestCopy);
        QCOMPARE(QFileInfo(copy).lastModified().toUTC(), marker);
        QCOMPARE(QFileInfo(manifestCopy).lastModified().toUTC(), marker);

        // Replaced by other content with the earlier date, older than the copy: made again.
        writeAll(stored, aesCbcEncrypt(builder.fileKey(id), "second, longer"));
        {
            QFile f(stored);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The date is set after the write, which stamps the file with the current time.
            QVERIFY(f.setFileTime(marker.addDays(-1), QFileDevice::FileModificationTime));
        }
        QCOMPARE(readAll(decryptedCopy(keys, id, blob)), QByteArray("second, longer"));
    }

    void privateCacheRoot()
    {
        const QString root = DecryptedCache::defaultRoot();
        // Expects the test to run with XDG_RUNTIME_DIR set; the fallback for a missing variable is
        // checked at the end.
        QCOMPARE(root, QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(u"tallywick_dec"_qs));
        DecryptedCache::ensurePrivateRoot(root);
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link would not pass with the permissions
        // of its target.
        QCOMPARE(::lstat(QFile::encodeName(root).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        // An own folder left open to others is closed again.
        ::chmod(QFile::encodeName(root).constData(), 0755);
        DecryptedCache::ensurePrivateRoot(root);
        ::lstat(QFile::encodeName(root).constData(), &st);
        QCOMPARE(st.st_mode & 0777, 0700u);

        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        const QString fallback = DecryptedCache::defaultRoot();
        // The variable is restored before the comparison, because a failed QCOMPARE leaves the
        // function at once and would carry the unset variable into later tests.
        qputenv("XDG_RUNTIME_DIR", runtime);
        // The fallback lies in the shared temporary folder, so the user id in the name keeps the
        // folders of different users apart.
        QCOMPARE(fallback, QDir(QDir::tempPath()).filePath(u"tallywick_dec-%1"_qs.arg(::geteuid())));
    }

    void refusedRootsAreNeverUsedNorPurged_data()
    {
        QTest::addColumn<bool>("symlink");
        QTest::newRow("symlink to another folder") << true;
        QTest::newRow("folder of another user") << false;
    }
    void refusedRootsAreNeverUsedNorPurged()
    {
        QFETCH(bool, symlink);
        QTemporaryDir dir;
        const QString root = dir.filePath(u"tallywick_dec"_qs);
        const QString target = dir.filePath(u"victim"_qs);
        writeAll(target + u"/keep.txt"_qs, "precious");
        if (symlink) {
            // The first argument is the existing folder, the second the link to create: root
            // becomes a link to target.
            QVERIFY(QFile::link(target, root));
        } else {
            if (::geteuid() != 0)
                QSKIP("needs root to hand a folder to another user");
            writeAll(root + u"/theirs.txt"_qs, "theirs");
            QCOMPARE(::chown(QFile::encodeName(root).constData(), 4242, 4242), 0);
        }
        // Refusal has to be an error rather than a silent repair. The purge that follows must
        // decline the same root without an error of its own.
        QCOMPARE(failureOf([&] { DecryptedCache::ensurePrivateRoot(root); }), u"FileSystemError: dossier de cache refusé"_qs);
        DecryptedCache::purge(root);
        QCOMPARE(readAll(target + u"/keep.txt"_qs), QByteArray("precious"));
        // exists() follows links, so in the symlink row both the link and the folder it points to
        // must still be there.
        QVERIFY(QFileInfo(root).exists());
    }

    void purgeRemovesTheRootButNotWhatLinksReach()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(u"tallywick_dec"_qs);
        const QString outside = dir.filePath(u"outside"_qs);
        writeAll(outside + u"/keep.txt"_qs, "kept");
        writeAll(root + u"/b-1234/ab/abcd"_qs, "plain");
        // A link deep inside the cache. A recursive removal that followed it would delete keep.txt
        // outside the root; only the link itself may go.
        QVERIFY(QFile::link(outside, root + u"/b-1234/link"_qs));
        DecryptedCache::purge(root);
        QVERIFY(!QFileInfo::exists(root));
        QCOMPARE(readAll(outside + u"/keep.txt"_qs), QByteArray("kept"));
    }

    void cacheFoldersOfSameNamedBackupsDiffer()
    {
        // The two backups share their last path part and differ in the parent, so the suffix after
        // "0000-UDID-" has to depend on more than the folder's name. A trailing slash must not
        // change it.
        const QString a = DecryptedCache::cacheDirFor(u"/r"_qs, u"/x/backup/0000-UDID"_qs);
        const QString b = DecryptedCache::cacheDirFor(u"/r"_qs, u"/y/backup/0000-UDID"_qs);
        QVERIFY(a != b);
        QVERIFY(a.startsWith(u"/r/0000-UDID-"_qs));
        QCOMPARE(DecryptedCache::cacheDirFor(u"/r"_qs, u"/x/backup/0000-UDID/"_qs), a);
        // A neighbouring folder that shares the readable part of the name does not count as
        // inside, so the comparison must cover the complete folder name.
        QVERIFY(!DecryptedCache::isInside(u"/r/0000-UDID-ffffffff/ab/x"_qs, a));
    }

    void readsAnEncryptedBackupThroughTheCache()
    {
        QTemporaryDir dir;
        EncryptedBackupBuilder builder;
        builder.addFile(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs, smsDatabase(kPhoto));
        const QString photoId = builder.addFile(u"MediaDomain"_qs, kPhoto, "JPEG bytes");
        builder.write(dir.path());

        // Without a content opener an encrypted backup is refused as a whole.
        QCOMPARE(failureOf([&] { readBackupData(dir.path()); }), u"FileSystemError: Sauvegarde chiffrée"_qs);

        const BackupKeys keys = unlocked(dir.path());
        QCOMPARE(BackupCrypto::keysFor(dir.path())->cacheDir, keys.cacheDir);
        const BackupResult r = readBackupData(dir.path(), contentOpenerFor(BackupCrypto::keysFor(dir.path())));
        QVERIFY(r.encrypted);
        QVERIFY(r.errors.empty());
        QCOMPARE(r.sms.size(), size_t(1));
        QCOMPARE(r.sms[0].text, u"Bonjour Élodie"_qs);
        QCOMPARE(r.sms[0].media.size(), 1);
        const QString mediaPath = r.sms[0].media[0].path;
        // Reading the messages only fills in where the decrypted photo will be. No file exists
        // there until materialize() is called with that path.
        QCOMPARE(mediaPath, keys.cachePath(photoId));
        QVERIFY(!QFileInfo::exists(mediaPath));

        QFuture<QString> f = BackupCrypto::materialize(mediaPath);
        QVERIFY(settle(f));
        QCOMPARE(f.result(), mediaPath);
        QCOMPARE(readAll(mediaPath), QByteArray("JPEG bytes"));
        // The decrypted manifest is reused by a second read.
        const QDateTime manifestTime = QFileInfo(keys.cacheDir + u"/Manifest.db"_qs).lastModified();
        // Leaves time for a second write of the manifest copy to get a visibly different
        // modification time.
        QTest::qWait(20);
        readBackupData(dir.path(), contentOpenerFor(keys));
        QCOMPARE(QFileInfo(keys.cacheDir + u"/Manifest.db"_qs).lastModified(), manifestTime);
    }

    void failedUnlockKeepsItsTypeAndStoresNothing()
    {
        QTemporaryDir dir;
        EncryptedBackupBuilder builder;
        builder.write(dir.path());
        QFuture<BackupKeys> f = BackupCrypto::unlock(dir.path(), u"not it"_qs);
        QVERIFY(settle(f));
        // The error crosses from the worker through the future, and result() must throw it with
        // its own type. A caller can then tell a wrong password from a damaged backup.
        QCOMPARE(failureOf([&] { f.result(); }), u"WrongBackupPassword: mot de passe de sauvegarde incorrect"_qs);
        QVERIFY(!BackupCrypto::keysFor(dir.path()));
    }

    void undecryptableDatabaseIsACategoryError()
    {
        QTemporaryDir dir;
        EncryptedBackupBuilder builder;
        // The database is listed without a blob and so has no file key. The read must still return
        // a result, with the failure recorded as one error and no messages.
        builder.addRawFile(fileIdFor(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs), u"HomeDomain"_qs,
                           u"Library/SMS/sms.db"_qs, std::nullopt, QByteArray(64, 'c'));
        builder.write(dir.path());
        const BackupResult r = readBackupData(dir.path(), contentOpenerFor(unlocked(dir.path())));
        QVERIFY(r.sms.empty());
        QCOMPARE(r.errors.size(), size_t(1));
        QCOMPARE(r.errors[0].code, u"CryptoError"_qs);
    }

    // A Manifest.db that does not decrypt to an SQLite database (an empty file, bytes of something
    // else) is damaged, as it is in a plain backup.
    void manifestThatIsNoDatabaseOnceDecryptedIsDamaged_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("other bytes") << QByteArray(64, 'm');
        // A valid but unencrypted database. Like the 64 bytes above it consists of whole 16-byte
        // blocks, so a check of the length alone would let it through; it is the decrypted content
        // that is no database.
        QTest::newRow("plain SQLite") << smsDatabase(kPhoto);
    }

    void manifestThatIsNoDatabaseOnceDecryptedIsDamaged()
    {
        QFETCH(QByteArray, manifest);
        QTemporaryDir dir;
        EncryptedBackupBuilder builder;
        builder.addFile(u"HomeDomain"_qs, u"Library/SMS/sms.db"_qs, smsDatabase(kPhoto));
        builder.write(dir.path());
        // Replaces only Manifest.db. Unlocking still succeeds because it works from
        // Manifest.plist, so the damage appears when the backup is read.
        writeAll(dir.filePath(u"Manifest.db"_qs), manifest);
        const BackupKeys keys = unlocked(dir.path());
        QCOMPARE(failureOf([&] { readBackupData(dir.path(), contentOpenerFor(keys)); }),
                 u"FileSystemError: Sauvegarde endommagée"_qs);
        // The failed read must not touch the backup's own file.
        QCOMPARE(readAll(dir.filePath(u"Manifest.db"_qs)), manifest);
    }

    void materializeLeavesOtherPathsAlone_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << QString();
        QTest::newRow("outside the cache") << u"/etc/hostname"_qs;
        // Shaped like a real copy's path, but with no held keys to go with it. It comes back
        // unchanged instead of failing.
        QTest::newRow("in the cache, no backup unlocked")
            << QDir(BackupCrypto::root()).filePath(u"other-00000000/ab/abababababababababababababababababababab"_qs);
    }
    void materializeLeavesOtherPathsAlone()
    {
        QFETCH(QString, path);
        QFuture<QString> f = BackupCrypto::materialize(path);
        QVERIFY(settle(f));
        QCOMPARE(f.result(), path);
    }

    void atMostThreeDecryptionsWaitersInArrivalOrder()
    {
        QTemporaryDir dir;
        EncryptedBackupBuilder builder;
        QStringList ids;
        for (int i = 0; i < 5; ++i)
            ids << builder.addFile(u"MediaDomain"_qs, u"m/%1.jpg"_qs.arg(i), "media " + QByteArray::number(i));
        builder.write(dir.path());
        const BackupKeys keys = unlocked(dir.path());

        // Starts without permits, so each decryption that reaches the hook stays there, occupying
        // its slot, until the test releases it.
        QSemaphore gate;
        const auto openGate = qScopeGuard([&] {
            gate.release(100); // a failed check must not leave workers blocked
            BackupCrypto::decryptionPool().waitForDone();
        });
        std::atomic<int> inside{0}, most{0};
        QMutex lock;
        QStringList started;
        // Runs on a worker as a decryption starts. It records the id, counts itself in, raises the
        // highest count seen, and then waits at the gate.
        const BackupCrypto::DecryptHook hold = [&](const QString& id) {
            {
                QMutexLocker l(&lock);
                started << id;
            }
            const int now = ++inside;
            int seen = most.load();
            // Stores a new maximum without a lock. With now = 3 and seen = 2 it writes 3; if
            // another worker got there first, the failed exchange reloads seen, and the loop ends
            // once seen is at least now.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            gate.acquire();
            --inside;
        };
        QList<QFuture<QString>> futures;
        for (const QString& id : ids)
            futures << BackupCrypto::materialize(keys.cachePath(id), hold);
        // Asked for while the first decryption of ids[0] is still held at the gate, so it has to
        // join that one. A second decryption would call the hook again.
        QFuture<QString> again = BackupCrypto::materialize(keys.cachePath(ids[0]), hold);

        const auto startedCount = [&] {
            QMutexLocker l(&lock);
            return started.size();
        };
        QTRY_COMPARE(startedCount(), 3);
        // Three have started by now; the pause gives a wrongly admitted fourth time to show
        // itself.
        QTest::qWait(150);
        QCOMPARE(startedCount(), 3);
        QCOMPARE(BackupCrypto::running(), 3);

        // One permit lets one worker finish, which frees one slot for the next waiter.
        gate.release(1);
        QTRY_COMPARE(startedCount(), 4);
        {
            QMutexLocker l(&lock);
            QCOMPARE(started.last(), ids[3]); // the first waiter, not the second
        }
        gate.release(2);
        QTRY_COMPARE(startedCount(), 5);
        // The permits now add up to 1 + 2 + 2 = 5, one for each distinct file. A sixth hook call
        // would find none left.
        gate.release(2);
        for (int i = 0; i < 5; ++i) {
            QVERIFY(settle(futures[i]));
            QCOMPARE(readAll(futures[i].result()), "media " + QByteArray::number(i));
        }
        QVERIFY(settle(again));
        QCOMPARE(started.count(ids[0]), 1); // the second call shared the first decryption
        QCOMPARE(most.load(), 3);
        QCOMPARE(BackupCrypto::running(), 0);
    }

    void failureIsKeptForThePath()
    {
        QTemporaryDir dir;
        EncryptedBackupBuilder builder;
        const QString id = fileIdFor(u"MediaDomain"_qs, u"m/broken.jpg"_qs);
        builder.addRawFile(id, u"MediaDomain"_qs, u"m/broken.jpg"_qs, std::nullopt, QByteArray(32, 'c'));
        builder.write(dir.path());
        const BackupKeys keys = unlocked(dir.path());
        std::atomic<int> calls{0};
        // The hook runs before the missing key is noticed, so it counts attempts, failed ones
        // included. The counter is atomic because the hook runs on a worker thread.
        const BackupCrypto::DecryptHook count = [&](const QString&) { ++calls; };
        for (int round = 0; round < 2; ++round) {
            QFuture<QString> f = BackupCrypto::materialize(keys.cachePath(id), count);
            QVERIFY(settle(f));
            QCOMPARE(failureOf([&] { f.result(); }), u"CryptoError: clé de fichier absente"_qs);
        }
        // The second round gets the same error without another attempt, so a broken file is not
        // decrypted again each time it is asked for.
        QCOMPARE(calls.load(), 1);
        QVERIFY(!QFileInfo::exists(keys.cachePath(id)));
    }

    void aNewBackupIntoTheSameFolderIsNotServedStale()
    {
        QTemporaryDir dir;
        EncryptedBackupBuilder first;
        const QString id = first.addFile(u"MediaDomain"_qs, u"m/a.jpg"_qs, "first backup");
        first.write(dir.path());
        const BackupKeys keys = unlocked(dir.path());
        QFuture<QString> f = BackupCrypto::materialize(keys.cachePath(id));
        QVERIFY(settle(f));
        QCOMPARE(readAll(f.result()), QByteArray("first backup"));

        // The same keys, a newer stored file: the copy is made again.
        QTest::qWait(20);
        // 12 and 15 bytes of text both pad to 16, so the stored size stays the same and only the
        // modification time differs. The pause before the write makes sure of that.
        writeAll(dir.filePath(id.left(2) + u'/' + id), aesCbcEncrypt(first.fileKey(id), "changed content"));
        f = BackupCrypto::materialize(keys.cachePath(id));
        QVERIFY(settle(f));
        QCOMPARE(readAll(f.result()), QByteArray("changed content"));

        // A new keybag: the held keys are dropped and the new password's keys serve the new content.
        EncryptionOptions encryption;
        // Another seed gives the second backup different keys, while the password stays the one
        // unlocked() uses.
        encryption.seed = 2;
        EncryptedBackupBuilder second(encryption);
        second.addFile(u"MediaDomain"_qs, u"m/a.jpg"_qs, "second backup");
        QTest::qWait(20);
        second.write(dir.path());
        // No call announces the replacement; keysFor() itself has to notice that the folder no
        // longer matches the keys it holds.
        QVERIFY(!BackupCrypto::keysFor(dir.path()));
        const BackupKeys again = unlocked(dir.path());
        // The cache folder depends on the backup's path, not its keys. The old copy therefore lies
        // exactly where the new one belongs and must be replaced.
        QCOMPARE(again.cacheDir, keys.cacheDir);
        f = BackupCrypto::materialize(again.cachePath(id));
        QVERIFY(settle(f));
        QCOMPARE(readAll(f.result()), QByteArray("second backup"));
        // Also proves that the decrypted manifest left by the first backup is not reused for the
        // second.
        const BackupResult r = readBackupData(dir.path(), contentOpenerFor(BackupCrypto::keysFor(dir.path())));
        QVERIFY(r.errors.empty());
    }

    void purgeAtStartRemovesEveryCopy()
    {
        QTemporaryDir dir;
        EncryptedBackupBuilder builder;
        const QString id = builder.addFile(u"MediaDomain"_qs, u"m/p.jpg"_qs, "secret");
        builder.write(dir.path());
        const BackupKeys keys = unlocked(dir.path());
        QFuture<QString> f = BackupCrypto::materialize(keys.cachePath(id));
        QVERIFY(settle(f));
        QVERIFY(QFileInfo::exists(keys.cachePath(id)));
        BackupCrypto::purge();
        // The root folder itself goes, not just the copies of this backup.
        QVERIFY(!QFileInfo::exists(BackupCrypto::root()));
    }
};

// Starts a QCoreApplication without a GUI, which gives settle() its event loop. The .moc include
// that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCryptoCache)
#include "tst_crypto_cache.moc"
