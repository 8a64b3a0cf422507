/*
 * Lays out backup folders in a temporary directory and checks how the library finds them, reads
 * their property lists and lists them. The helpers write() and backupAt() make the files,
 * BplistWriter makes binary property lists, and the tests then call functions such as
 * listBackups(), findBackupDir() and readBackupInfo() on the result. Three outcomes are kept
 * apart: what is absent gives an empty result, a damaged Info.plist gives fallback values in the
 * listing, and a folder that cannot be read is reported as such. The tests share one temporary
 * directory, which cleanup() empties after each of them.
 */
#include "backup/BackupLibrary.h"
#include "formats/PlistFile.h"
#include "formats/TextCut.h"
#include "errors/FileSystemError.h"
#include "support/BackupBuilder.h"
#include "support/BackupPlist.h"
#include "support/Unprivileged.h"

#include <QDirIterator>
#include <QtTest>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using tw::test::BackupBuilder;
using tw::test::BplistWriter;

namespace {

// Makes the parent folders and replaces a file that is already there. A failed QVERIFY in a helper
// returns from the helper alone, so the calling test goes on, marked as failed.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A minimal backup folder: an empty but valid Manifest.db, and Info.plist when a name is given.
void backupAt(const QString& dir, const QString& deviceName = {}, const QString& date = {})
{
    BackupBuilder b(dir);
    b.writeManifestDb();
    // A null name, not an empty one, leaves Info.plist out. The version 17.3 is fixed here, and
    // tests that list such a backup compare against it.
    if (!deviceName.isNull())
        b.writeInfoPlist(deviceName, u"17.3"_qs, u"iPhone12,1"_qs, date);
}

// An Info.plist in the binary form, with a real date object.
QByteArray binaryInfoPlist()
{
    // The calls for single values return object numbers, which dictOf() pairs with keys and
    // write() takes as the top object. The name is written as UTF-16 because é is not ASCII. Dates
    // count seconds from the start of 2001 in UTC: 752224500 is 8706 days and 26100 seconds, and
    // 26100 seconds are 7 h 15 min.
    BplistWriter w;
    return w.write(w.dictOf({{"Device Name", w.utf16(u"iPhone de Zoé"_qs)},
                             {"Product Version", w.ascii("17.4.1")},
                             {"Product Type", w.ascii("iPhone14,2")},
                             {"Last Backup Date", w.date(752224500)}}));  // 2024-11-02T07:15:00Z
}

// Every file under a folder with its size, to see that nothing was written.
QStringList filesAndSizesUnder(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << it.filePath() + u' ' + QString::number(it.fileInfo().size());
    }
    // QDirIterator promises no order, so two lists can be compared only once sorted. Folders are
    // not in the list, and a change that keeps a file's size does not show.
    out.sort();
    return out;
}

constexpr qsizetype kHostileSize = 2 << 20;

QByteArray repeatedTo(const QByteArray& head, const QByteArray& piece)
{
    QByteArray out = head;
    out.reserve(kHostileSize + piece.size());
    // Whole pieces are added, so the result reaches kHostileSize and passes it by less than one
    // piece, which the reserve above allows for. The piece must not be empty or the loop would not
    // end.
    while (out.size() < kHostileSize)
        out += piece;
    return out;
}

QByteArray manifestPlistWith(int keysBefore, bool encrypted)
{
    BplistWriter w;
    std::vector<std::pair<QByteArray, int>> entries;
    // IsEncrypted goes in last, so a reader has to get past the other keys. In the binary format a
    // count of 15 or more no longer fits in the marker byte and follows as a number of its own;
    // keysBefore = 20 gives 21 entries and takes that path.
    for (int i = 0; i < keysBefore; ++i)
        entries.push_back({QByteArray("Key") + QByteArray::number(i), w.integer(i)});
    entries.push_back({"IsEncrypted", w.boolean(encrypted)});
    return w.write(w.dictOf(entries));
}

}

class TestBackupLibrary : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _tmp;
    QString path(const QString& rel) const { return QDir(_tmp.path()).filePath(rel); }

private slots:
    void init() { QVERIFY(_tmp.isValid()); }
    // Runs after each test function and each data row. The folder is made again because
    // QTemporaryDir does not do so, and the next test expects it to be there and empty.
    void cleanup()
    {
        QDir(_tmp.path()).removeRecursively();
        QDir().mkpath(_tmp.path());
    }

    void listsBackupsNewestFirst()
    {
        backupAt(path(u"out/backup/A"_qs), u"Ancien"_qs, u"2023-12-31T23:00:00Z"_qs);
        backupAt(path(u"out/backup/B/B"_qs), u"Tom & Ana"_qs, u"2024-05-01T10:00:00Z"_qs);
        // C has an Info.plist but no Manifest.db, and stray.txt is not a folder, so neither may be
        // listed. B lies one level below a folder of its own name and still counts once, as B.
        write(path(u"out/backup/C/Info.plist"_qs), tw::test::xmlPlist({{u"Device Name"_qs, u"none"_qs}}));
        write(path(u"out/backup/stray.txt"_qs), "x");
        backupAt(path(u"out/backup/D"_qs));  // no Info.plist: date from Manifest.db

        const auto list = tw::listBackups(path(u"out"_qs));
        QStringList order;
        for (const auto& e : list)
            order << e.udid;
        // D takes the change time of Manifest.db (now), so it comes before the two plist dates.
        QCOMPARE(order, QStringList({u"D"_qs, u"B"_qs, u"A"_qs}));

        const auto& b = *std::find_if(list.begin(), list.end(), [](const auto& e) { return e.udid == u"B"; });
        QCOMPARE(b.path, path(u"out/backup/B/B"_qs));
        QCOMPARE(b.deviceName, u"Tom & Ana"_qs);
        QCOMPARE(b.ios, u"17.3"_qs);
        QCOMPARE(b.date, u"2024-05-01T10:00:00Z"_qs);
        QCOMPARE(b.size, tw::dirSize(b.path));
        QVERIFY(b.size > 0);
        QVERIFY(!b.encrypted);

        const auto& d = *std::find_if(list.begin(), list.end(), [](const auto& e) { return e.udid == u"D"; });
        QCOMPARE(d.deviceName, u"iPhone"_qs);
        QCOMPARE(d.ios, QString());
        QCOMPARE(d.date, tw::manifestDate(d.path));
    }

    void missingRootListsNothing()
    {
        QVERIFY(tw::listBackups(path(u"nowhere"_qs)).empty());
        // Here backup is a plain file. That counts as no backups, unlike a folder that exists but
        // cannot be read, which throws in unreadableFolderFails().
        write(path(u"file/backup"_qs), "not a folder");
        QVERIFY(tw::listBackups(path(u"file"_qs)).empty());
    }

    void findBackupDir_data()
    {
        QTest::addColumn<QStringList>("manifests");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("udid");
        QTest::addColumn<QString>("expected");
        // The first column names the folders that get a Manifest.db. A null udid means none is
        // given, and a null expected means nothing is found. The search goes one level down, and a
        // second level counts only when both folders share a name: X/A/A is found, X/A/B is not.
        QTest::newRow("the folder itself") << QStringList{u"X"_qs} << u"X"_qs << QString() << u"X"_qs;
        QTest::newRow("udid below") << QStringList{u"X/U"_qs, u"X/A"_qs} << u"X"_qs << u"U"_qs << u"X/U"_qs;
        QTest::newRow("first subfolder") << QStringList{u"X/A"_qs} << u"X"_qs << QString() << u"X/A"_qs;
        QTest::newRow("nested under its own name") << QStringList{u"X/A/A"_qs} << u"X"_qs << QString() << u"X/A/A"_qs;
        QTest::newRow("nested under another name") << QStringList{u"X/A/B"_qs} << u"X"_qs << QString() << QString();
        QTest::newRow("two levels down") << QStringList{u"X/A/B/C"_qs} << u"X"_qs << QString() << QString();
        QTest::newRow("missing folder") << QStringList{} << u"nope"_qs << QString() << QString();
    }

    void findBackupDir()
    {
        QFETCH(QStringList, manifests);
        QFETCH(QString, dir);
        QFETCH(QString, udid);
        QFETCH(QString, expected);
        for (const QString& m : manifests)
            write(path(m + u"/Manifest.db"_qs), "");
        QDir().mkpath(path(u"X"_qs));
        const auto found = tw::findBackupDir(path(dir), udid.isNull() ? std::nullopt : std::optional(udid));
        QCOMPARE(found.value_or(QString()), expected.isNull() ? QString() : path(expected));
    }

    // A folder whose name is not valid UTF-8 is listed, under the name as Qt reads it, and opened by
    // its own bytes; so is a backup nested one level below it under the same name.
    void folderNameNotValidUtf8_data()
    {
        QTest::addColumn<bool>("nested");
        QTest::newRow("backup in the folder") << false;
        QTest::newRow("backup one level below") << true;
    }

    void folderNameNotValidUtf8()
    {
        QFETCH(bool, nested);
        // The backup is made under a plain name first, because Qt's path functions turn a QString
        // into UTF-8 and so cannot create a name holding the bytes ff fe. The system calls below
        // then move it by its raw bytes.
        backupAt(path(u"made"_qs), u"iPhone d'Anaïs"_qs, u"2024-05-01T10:00:00Z"_qs);
        write(path(u"made/Status.plist"_qs), "kept");
        const QByteArray name("iPhone-\xff\xfe");
        const QByteArray root = QFile::encodeName(path(u"out/backup"_qs));
        QVERIFY(QDir().mkpath(path(u"out/backup"_qs)));
        const QByteArray folder = root + '/' + name;
        if (nested)
            QCOMPARE(::mkdir(folder.constData(), 0700), 0);
        QCOMPARE(::rename(QFile::encodeName(path(u"made"_qs)).constData(),
                          (nested ? folder + '/' + name : folder).constData()), 0);
        const auto list = tw::listBackups(path(u"out"_qs));
        QCOMPARE(list.size(), size_t(1));
        QVERIFY(!list[0].unreadable);
        QCOMPARE(list[0].udid, QFile::decodeName(name));
        QCOMPARE(list[0].deviceName, u"iPhone d'Anaïs"_qs);
        QVERIFY(list[0].size > 0);
        // The listed path must lead back to the real folder even though its name is not valid
        // text, so it is used here as it stands: once by the library and once by QFile.
        QVERIFY(tw::holdsManifest(list[0].path));
        QFile kept(QDir(list[0].path).filePath(u"Status.plist"_qs));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));
        // Qt cannot name it to remove it.
        std::filesystem::remove_all(std::filesystem::path(folder.toStdString()));
    }

    // A folder under backup/ that cannot be read is listed as such, after the readable ones, which
    // it does not hide.
    void unreadableBackupFolderIsListedAsSuch()
    {
        // This function runs in two roles. With no fixture given it builds the folders, takes the
        // rights away and runs itself again by name without root's powers; with a fixture it does
        // the checks at the end. The name passed on has to match the function's own.
        const QString child = tw::test::unprivilegedFixture();
        const QString out = child.isEmpty() ? path(u"out"_qs) : child;
        const QString locked = QDir(out).filePath(u"backup/locked"_qs);
        if (child.isEmpty()) {
            backupAt(QDir(out).filePath(u"backup/good"_qs), u"Bon"_qs, u"2024-05-01T10:00:00Z"_qs);
            QVERIFY(QDir().mkpath(QDir(locked).filePath(u"inner"_qs)));
            QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
            const int code = tw::test::runTestFunctionUnprivileged(u"unreadableBackupFolderIsListedAsSuch"_qs, out);
            // The rights come back before the result is looked at, since a skip or a failed
            // comparison leaves the function, and cleanup() could then not empty the folder.
            QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            if (code == tw::test::kNoUserNamespace)
                QSKIP("no user namespace to take root's power over files away");
            QCOMPARE(code, 0);
            return;
        }
        const auto list = tw::listBackups(out);
        QCOMPARE(list.size(), size_t(2));
        QCOMPARE(list[0].deviceName, u"Bon"_qs);
        QVERIFY(!list[0].unreadable);
        QVERIFY(list[1].unreadable);
        QCOMPARE(list[1].path, locked);
    }

    void unreadableFolderFails()
    {
        if (geteuid() == 0)
            QSKIP("permissions do not restrict root");
        QDir().mkpath(path(u"out/backup/locked"_qs));
        QFile::setPermissions(path(u"out/backup"_qs), QFileDevice::WriteOwner);
        QVERIFY_THROWS_EXCEPTION(tw::FileSystemError, tw::listBackups(path(u"out"_qs)));
        // cleanup() needs these rights to empty the folder.
        QFile::setPermissions(path(u"out/backup"_qs), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // backup/ as a loop of symbolic links (backup -> backup2 -> backup): the folder is named as one
    // that cannot be read, never passed off as no backup. (A loop under it is no backup, and is
    // passed over: tst_library_folders.)
    void linkLoopsAreUnreadable()
    {
        const QString out = path(u"loop"_qs);
        QVERIFY(QDir().mkpath(out));
        const QString backup = QDir(out).filePath(u"backup"_qs), other = QDir(out).filePath(u"backup2"_qs);
        // QFile::link() takes the target first and the name of the new link second. The target
        // need not exist yet, which is what lets the loop be closed by the second call.
        QVERIFY(QFile::link(other, backup));
        QVERIFY(QFile::link(backup, other));
        // Written out by hand because the path in the exception is checked too: it must name
        // backup/ and not the folder above.
        try {
            tw::listBackups(out);
            QFAIL("listed");
        } catch (const tw::FileSystemError& e) {
            QCOMPARE(e.path(), backup);
        }
        QVERIFY_THROWS_EXCEPTION(tw::FolderUnreadableError, tw::findBackupDir(backup));
        // A missing folder is still no backup.
        QCOMPARE(tw::listBackups(path(u"nothing"_qs)).size(), size_t(0));
        QCOMPARE(tw::findBackupDir(path(u"nothing/backup"_qs)), std::nullopt);
    }

    void readBackupInfo_data()
    {
        QTest::addColumn<QByteArray>("plist");
        // The four texts are the name, version, type and date in this order. An empty list means
        // that no values come back at all, while four empty texts mean that the file was read and
        // had nothing for them.
        QTest::addColumn<QStringList>("expected");  // empty: no values
        QTest::newRow("all values") << tw::test::xmlPlist({{u"Device Name"_qs, u"iPhone de Zoé"_qs},
                                                            {u"Product Version"_qs, u"17.3"_qs},
                                                            {u"Product Type"_qs, u"iPhone12,1"_qs}},
                                                           {{u"Last Backup Date"_qs, u"2024-05-01T10:00:00Z"_qs}})
                                    << QStringList{u"iPhone de Zoé"_qs, u"17.3"_qs, u"iPhone12,1"_qs, u"2024-05-01T10:00:00Z"_qs};
        // Device Name is there, though empty, so Display Name is not used. In the row with values
        // of other types below, Device Name is a number, counts as missing, and Display Name is
        // taken.
        QTest::newRow("empty device name has no fallback")
            << tw::test::xmlPlist({{u"Device Name"_qs, u""_qs}, {u"Display Name"_qs, u"Other"_qs}})
            << QStringList{u""_qs, u""_qs, u""_qs, u""_qs};
        QTest::newRow("display name") << tw::test::xmlPlist({{u"Display Name"_qs, u"Shown"_qs}})
                                      << QStringList{u"Shown"_qs, u""_qs, u""_qs, u""_qs};
        QTest::newRow("neither name") << tw::test::xmlPlist({{u"Product Version"_qs, u"9.0"_qs}})
                                      << QStringList{u"iPhone"_qs, u"9.0"_qs, u""_qs, u""_qs};
        QTest::newRow("entities")
            << QByteArray("<plist><dict><key>Device Name</key><string>A &amp; B &lt;3 &#233;&#x1F600;</string></dict></plist>")
            << QStringList{u"A & B <3 é😀"_qs, u""_qs, u""_qs, u""_qs};
        QTest::newRow("value across lines") << QByteArray("<dict><key>Device Name</key>\n\t<string>two\nlines</string></dict>")
                                            << QStringList{u"two\nlines"_qs, u""_qs, u""_qs, u""_qs};
        QTest::newRow("binary") << binaryInfoPlist()
                                << QStringList{u"iPhone de Zoé"_qs, u"17.4.1"_qs, u"iPhone14,2"_qs, u"2024-11-02T07:15:00Z"_qs};
        BplistWriter n;
        QTest::newRow("binary, values of other types")
            << n.write(n.dictOf({{"Device Name", n.integer(7)}, {"Display Name", n.ascii("Shown")}, {"Product Version", n.boolean(true)}}))
            << QStringList{u"Shown"_qs, u""_qs, u""_qs, u""_qs};
        QTest::newRow("binary without objects") << BplistWriter().write(0) << QStringList{};
        // The last 32 bytes of a binary property list say where its objects are, so cutting 20
        // bytes off leaves nothing that can be looked up.
        QTest::newRow("binary, truncated") << binaryInfoPlist().chopped(20) << QStringList{};
        BplistWriter l;
        QTest::newRow("binary list") << l.write(l.array({l.ascii("Device Name"), l.ascii("x")})) << QStringList{};
        QTest::newRow("empty") << QByteArray("") << QStringList{};
        QTest::newRow("garbage") << QByteArray("\x01\x02 not a plist <key>Device Name</key><string>x</string>") << QStringList{};
        QTest::newRow("xml, truncated") << tw::test::xmlPlist({{u"Device Name"_qs, u"Cut"_qs}}).chopped(20) << QStringList{};
        QTest::newRow("xml string at the top") << QByteArray("<plist><string>Device Name</string></plist>") << QStringList{};
        QTest::newRow("undefined entity")
            << QByteArray("<plist><dict><key>Device Name</key><string>&bogus;</string></dict></plist>") << QStringList{};
        QTest::newRow("not utf-8") << QByteArray("<plist><dict><key>Device Name</key><string>\xff\xfe</string></dict></plist>")
                                   << QStringList{};
    }

    void readBackupInfo()
    {
        QFETCH(QByteArray, plist);
        QFETCH(QStringList, expected);
        write(path(u"b/Info.plist"_qs), plist);
        const auto info = tw::readBackupInfo(path(u"b"_qs));
        if (expected.isEmpty()) {
            QVERIFY(!info);
            return;
        }
        QVERIFY(info);
        QCOMPARE((QStringList{info->deviceName, info->productVersion, info->productType, info->lastBackupDate}), expected);
    }

    // A huge text read for display is cut when read, at a grapheme boundary, with "…".
    void hugeInfoPlistTextsAreCut()
    {
        const QString name = u"e\u0301"_qs.repeated(3 << 20);  // é as two units, 6 MiB of them
        backupAt(path(u"out/backup/H"_qs), name, u"2024-05-01T10:00:00Z"_qs);
        const auto list = tw::listBackups(path(u"out"_qs));
        QCOMPARE(list.size(), size_t(1));
        const QString shown = list[0].deviceName;
        // The limit includes the closing "…", which is a single unit. chopped(1) takes it off, and
        // what is left must be the start of the real name.
        QVERIFY(shown.size() <= tw::kDeviceTextUnits);
        QVERIFY(shown.endsWith(u"…"_qs));
        QVERIFY(name.startsWith(shown.chopped(1)));
        QCOMPARE(shown.chopped(1).size() % 2, 0);  // no accent parted from its letter
        QCOMPARE(list[0].ios, u"17.3"_qs);
    }

    // A property list is read into a buffer of its own size, not one of the size cap.
    void plistBytesTakeWhatTheFileHolds()
    {
        write(path(u"p.plist"_qs), tw::test::xmlPlist({{u"Device Name"_qs, u"x"_qs}}));
        const auto bytes = tw::readPlistBytes(path(u"p.plist"_qs));
        QVERIFY(bytes);
        // The capacity shows what was allocated. The size would be the same with a buffer as large
        // as the cap, so it could not tell the two apart. 1 << 20 is 1 MiB, and this file is far
        // smaller.
        QVERIFY(bytes->capacity() < (1 << 20));
        QVERIFY(bytes->startsWith("<?xml") || bytes->contains("<plist"));
    }

    void missingInfoPlistHasNoValues() { QVERIFY(!tw::readBackupInfo(path(u"none"_qs))); }

    void binaryInfoPlistIsListedWithItsValues()
    {
        backupAt(path(u"out/backup/A"_qs));
        write(path(u"out/backup/A/Info.plist"_qs), binaryInfoPlist());
        const auto list = tw::listBackups(path(u"out"_qs));
        QCOMPARE(list.size(), size_t(1));
        QCOMPARE(list[0].deviceName, u"iPhone de Zoé"_qs);
        QCOMPARE(list[0].ios, u"17.4.1"_qs);
        QCOMPARE(list[0].date, u"2024-11-02T07:15:00Z"_qs);
    }

    // Broken and hostile Info.plist files are listed with the values of a backup without one;
    // the hostile ones are 2 MB of what a backtracking search or a recursive reader chokes on.
    void unreadableInfoPlistIsListedWithTheFallback_data()
    {
        QTest::addColumn<QByteArray>("plist");
        QTest::addColumn<QString>("deviceName");
        QTest::newRow("empty") << QByteArray() << u"iPhone"_qs;
        QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n") << u"iPhone"_qs;
        QTest::newRow("truncated") << binaryInfoPlist().first(60) << u"iPhone"_qs;
        QTest::newRow("not a dictionary") << QByteArray("<plist><array><string>Device Name</string></array></plist>")
                                          << u"iPhone"_qs;
        QTest::newRow("unclosed tags")
            << repeatedTo("<plist><dict>", "<key>Device Name</key><string>x<date>") << u"iPhone"_qs;
        QTest::newRow("unclosed string")
            << repeatedTo("<plist><dict><key>Device Name</key><string>", "Device Name</key><string>") << u"iPhone"_qs;
        QTest::newRow("deep nesting") << repeatedTo("<plist>", "<dict><key>k</key><array>") << u"iPhone"_qs;
        // Entity a is ten characters and each later one refers ten times to the one before: b
        // gives 100, c gives 1000, and j, the tenth, 10^10 characters. A reader that expanded &j;
        // in full would have to produce all of them.
        QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\">";
        for (char c = 'b'; c <= 'j'; ++c)
            laughs += QByteArray("<!ENTITY ") + c + " \"" + QByteArray("&").append(char(c - 1)).append(';').repeated(10) + "\">";
        laughs += "]><plist><dict><key>Device Name</key><string>&j;</string></dict></plist>";
        QTest::newRow("entity expansion") << laughs << u"iPhone"_qs;
        const QByteArray huge(kHostileSize, 'h');
        // This file is valid, only large, so the row expects the real name and not the fallback.
        // Size alone must not make a file unreadable.
        QTest::newRow("huge strings around the name")
            << "<plist><dict><key>Notes</key><string>" + huge + "</string><key>Device Name</key><string>Réel</string>"
                   "<key>" + huge + "</key><string>x</string></dict></plist>"
            << u"Réel"_qs;
    }

    void unreadableInfoPlistIsListedWithTheFallback()
    {
        QFETCH(QByteArray, plist);
        QFETCH(QString, deviceName);
        backupAt(path(u"out/backup/H"_qs));
        write(path(u"out/backup/H/Info.plist"_qs), plist);
        // Taken after the fixture is complete and before the listing, so that a file added or
        // resized by listBackups() shows in the comparison at the end.
        const QStringList before = filesAndSizesUnder(path(u"out"_qs));

        const auto list = tw::listBackups(path(u"out"_qs));
        QCOMPARE(list.size(), size_t(1));
        QCOMPARE(list[0].deviceName, deviceName);
        QCOMPARE(list[0].ios, QString());
        QCOMPARE(list[0].date, tw::manifestDate(list[0].path));
        QVERIFY(!list[0].encrypted);
        QCOMPARE(filesAndSizesUnder(path(u"out"_qs)), before);
    }

    // Only a true mark in Info.plist makes a sample; the listing carries it for every backup.
    void sampleMark_data()
    {
        QTest::addColumn<QByteArray>("infoPlist");  // null: no file
        QTest::addColumn<bool>("sample");
        const QString key = QLatin1String(tw::kSampleMarkKey);
        BplistWriter w;
        const QByteArray binaryMark = w.write(w.dictOf({{"Device Name", w.ascii("x")}, {tw::kSampleMarkKey, w.boolean(true)}}));
        QTest::newRow("xml, marked") << tw::test::xmlPlist({{u"Device Name"_qs, u"x"_qs}}, {}, {{key, true}}) << true;
        QTest::newRow("binary, marked") << binaryMark << true;
        QTest::newRow("xml, mark false") << tw::test::xmlPlist({{u"Device Name"_qs, u"x"_qs}}, {}, {{key, false}}) << false;
        // The mark has to be a boolean; a text that reads "true" does not count.
        QTest::newRow("mark as a text") << tw::test::xmlPlist({{u"Device Name"_qs, u"x"_qs}, {key, u"true"_qs}}) << false;
        QTest::newRow("a phone's Info.plist") << tw::test::xmlPlist({{u"Device Name"_qs, u"x"_qs}}) << false;
        QTest::newRow("no Info.plist") << QByteArray() << false;
    }

    void sampleMark()
    {
        QFETCH(QByteArray, infoPlist);
        QFETCH(bool, sample);
        backupAt(path(u"out/backup/A"_qs));
        // A null array means no file; an empty one would be written as an empty file.
        if (!infoPlist.isNull())
            write(path(u"out/backup/A/Info.plist"_qs), infoPlist);
        QCOMPARE(tw::isSampleBackup(path(u"out/backup/A"_qs)), sample);
        const auto list = tw::listBackups(path(u"out"_qs));
        QCOMPARE(list.size(), std::size_t(1));
        QCOMPARE(list[0].sample, sample);
    }

    void isEncryptedBackup_data()
    {
        QTest::addColumn<QByteArray>("manifestPlist");  // null: no file
        QTest::addColumn<QByteArray>("manifestDb");     // null: no file
        QTest::addColumn<bool>("encrypted");
        // The closing zero byte belongs to the 16-byte SQLite header text and is added by itself,
        // because a QByteArray made from a C string stops at the first zero. The 100 further zeros
        // bring the file to 116 bytes.
        const QByteArray sqlite = QByteArray("SQLite format 3") + '\0' + QByteArray(100, '\0');
        QTest::newRow("binary true") << manifestPlistWith(2, true) << QByteArray("garbage") << true;
        QTest::newRow("binary true without a database") << manifestPlistWith(0, true) << QByteArray() << true;
        QTest::newRow("binary false, sqlite header") << manifestPlistWith(1, false) << sqlite << false;
        // Only Manifest.plist tells; a database that is not SQLite is damaged (the reader says so).
        QTest::newRow("binary false, database not sqlite") << manifestPlistWith(1, false) << QByteArray("encrypted!") << false;
        QTest::newRow("count of 15 keys or more") << manifestPlistWith(20, true) << sqlite << true;
        QTest::newRow("xml true") << QByteArray("<dict><key>IsEncrypted</key>\n\t<true/></dict>") << sqlite << true;
        QTest::newRow("xml false") << QByteArray("<dict><key>IsEncrypted</key><false /></dict>") << sqlite << false;
        QTest::newRow("no plist, short database") << QByteArray() << QByteArray("SQLite") << false;
        QTest::newRow("no plist, no database") << QByteArray() << QByteArray() << false;
        QTest::newRow("no plist, sqlite database") << QByteArray() << sqlite << false;
    }

    void isEncryptedBackup()
    {
        QFETCH(QByteArray, manifestPlist);
        QFETCH(QByteArray, manifestDb);
        QFETCH(bool, encrypted);
        QDir().mkpath(path(u"b"_qs));
        if (!manifestPlist.isNull())
            write(path(u"b/Manifest.plist"_qs), manifestPlist);
        if (!manifestDb.isNull())
            write(path(u"b/Manifest.db"_qs), manifestDb);
        QCOMPARE(tw::isEncryptedBackup(path(u"b"_qs)), encrypted);
    }

    void manifestPlistEncrypted_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("expected");  // -1 none, 0 false, 1 true
        QTest::newRow("last of many keys") << manifestPlistWith(30, true) << 1;
        QTest::newRow("false") << manifestPlistWith(3, false) << 0;
        BplistWriter w;
        QTest::newRow("no such key") << w.write(w.dictOf({{"Other", w.boolean(true)}})) << -1;
        BplistWriter l;
        QTest::newRow("root is a list") << l.write(l.array({l.boolean(true)})) << -1;
        BplistWriter n;
        QTest::newRow("value is no boolean") << n.write(n.dictOf({{"IsEncrypted", n.integer(1)}})) << -1;
        QTest::newRow("too short") << QByteArray("bplist00") << -1;
        QTest::newRow("blanks") << QByteArray(64, ' ') << -1;
        // A sound file gets its last eight bytes, the start of the offset table, set to 2^64 - 1.
        // Adding an offset to that would wrap round to a small number and seem to lie inside the
        // file.
        QByteArray wrap = manifestPlistWith(2, true);
        for (int i = 1; i <= 8; ++i)
            wrap[wrap.size() - i] = char(0xFF);  // table start near 2^64
        QTest::newRow("table start that wraps") << wrap << -1;
        // Bytes 9 to 16 from the end hold the number of the top object, which now lies far beyond
        // the few objects written.
        QByteArray top = manifestPlistWith(2, true);
        for (int i = 9; i <= 16; ++i)
            top[top.size() - i] = char(0x7F);  // top object far outside
        QTest::newRow("top object outside") << top << -1;
        // The dictionary is written as raw bytes because dictOf() is given real entries, and this
        // count has none behind it. The key text is added on its own, so it does occur in the
        // file.
        BplistWriter h;
        h.ascii("IsEncrypted");
        QTest::newRow("huge entry count") << h.write(h.raw(QByteArray::fromHex("df13ffffffffffffffff00"))) << -1;
        QTest::newRow("xml") << QByteArray("<plist><dict><key>IsEncrypted</key><true/></dict></plist>") << 1;
        QTest::newRow("xml, not a boolean") << QByteArray("<plist><dict><key>IsEncrypted</key><string>true</string></dict></plist>") << -1;
        // The mark stands complete before the text breaks off, yet a document without its end
        // gives no answer.
        QTest::newRow("xml, truncated") << QByteArray("<plist><dict><key>IsEncrypted</key><true/>") << -1;
    }

    void manifestPlistEncrypted()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, expected);
        const auto v = tw::manifestPlistEncrypted(bytes);
        // Folds the optional into one number so that none, false and true can stand in one column.
        QCOMPARE(v ? int(*v) : -1, expected);
    }

    void sizesAndDates()
    {
        write(path(u"b/Manifest.db"_qs), QByteArray(100, 'x'));
        write(path(u"b/ab/abcd"_qs), QByteArray(23, 'y'));
        write(path(u"b/ab/cd/ef"_qs), QByteArray(7, 'z'));
        // 100 + 23 + 7: files in deeper folders count as well.
        QCOMPARE(tw::dirSize(path(u"b"_qs)), 130);
        QCOMPARE(tw::dirSize(path(u"missing"_qs)), 0);

        const QDateTime when = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 250), Qt::UTC);
        QFile f(path(u"b/Manifest.db"_qs));
        // ReadWrite keeps the content, and setFileTime() needs the file to be open. The time is
        // set after the writing, which would otherwise move it to the present.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
        f.close();
        QCOMPARE(tw::manifestDate(path(u"b"_qs)), u"2024-05-01T10:00:00.250Z"_qs);
        QCOMPARE(tw::manifestDate(path(u"missing"_qs)), QString());
    }
};

QTEST_GUILESS_MAIN(TestBackupLibrary)
#include "tst_backuplibrary.moc"
