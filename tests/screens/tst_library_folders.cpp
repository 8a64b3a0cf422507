/*
 * Builds folders of broken backups and checks that listBackups() finds what is usable and that
 * LibraryPage shows it. The first test goes all the way from files on disk over the returned
 * entries to the tiles, and takes a fingerprint of the folder before and after to prove that
 * reading left it alone. The other test skips the disk and hands the page its data directly,
 * twice, so that the second refresh() has to undo what the first one showed.
 */
#include "theme/Theme.h"
#include "screens/home/BackupTile.h"
#include "screens/home/LibraryPage.h"
#include "widgets/EmptyState.h"
#include "backup/BackupLibrary.h"
#include "widgets/ElidedLabel.h"

#include <QApplication>
#include <QLabel>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tw;

namespace {

// QVERIFY returns from the function it stands in, so this helper has to be void; a failure is
// recorded, but the calling test goes on.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every file under a folder with its content digest, to show that nothing was written.
QStringList fingerprint(const QString& dir)
{
    QStringList out;
    // Links are listed but not followed, so the folder that links to itself ends the walk. Hidden
    // and system entries are included, which also brings in links that lead nowhere.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // Folders and dead links cannot be opened and get a dash, so one that appears or vanishes
        // still changes the list.
        const QByteArray digest = f.open(QIODevice::ReadOnly)
                                      ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()
                                      : QByteArray("-");
        out << path + QLatin1Char(' ') + QString::fromLatin1(digest);
    }
    out.sort();
    return out;
}

// SQLite's 16-byte signature, the text and its zero byte, followed by filler: the file looks like
// a database by its start, and nothing behind that can be read as one.
const QByteArray kManifestDb = QByteArray("SQLite format 3") + '\0' + QByteArray(100, 'x');

}

class TestLibraryFolders : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
        Theme::instance().apply(Brightness::Light);
    }

    // A folder full of damaged backups lists what it can read and changes nothing.
    void damagedBackupsShowWhatCanBeRead()
    {
        QTemporaryDir tmp;
        const QString root = tmp.filePath(QStringLiteral("out/backup"));
        // A null array leaves the file out and an empty one writes a file of no bytes, which makes
        // "no-info" and "empty-info" two different cases.
        const auto backup = [&](const QString& udid, const QByteArray& info, const QByteArray& manifestPlist) {
            write(root + u'/' + udid + QStringLiteral("/Manifest.db"), kManifestDb);
            if (!info.isNull())
                write(root + u'/' + udid + QStringLiteral("/Info.plist"), info);
            if (!manifestPlist.isNull())
                write(root + u'/' + udid + QStringLiteral("/Manifest.plist"), manifestPlist);
        };
        backup(QStringLiteral("good"),
               "<?xml version=\"1.0\"?><plist><dict><key>Device Name</key><string>&lt;b&gt;Anna&lt;/b&gt;</string>"
               "<key>Product Version</key><string>17.5</string></dict></plist>",
               "<plist><dict><key>IsEncrypted</key><false/></dict></plist>");
        backup(QStringLiteral("no-info"), QByteArray(), QByteArray());
        backup(QStringLiteral("empty-info"), QByteArray(""), QByteArray(""));
        backup(QStringLiteral("binary-info"), QByteArray("bplist00\xff\xfe\x01", 11), QByteArray("bplist00", 8));
        // The length is passed because the last literal starts with a zero byte, which would
        // otherwise end it at once.
        backup(QStringLiteral("garbage-info"), QByteArray("<plist><dict><key>Device Name"), QByteArray("\x00\x01\x02", 3));
        // Hashed files without any manifest: no backup.
        write(root + QStringLiteral("/hashed/ab/ab12cd"), "content");
        // A link to its own folder.
        QVERIFY(QFile::link(root + QStringLiteral("/good"), root + QStringLiteral("/good/loop")));
        QVERIFY(QFile::link(root + QStringLiteral("/self"), root + QStringLiteral("/self")));
        const QStringList before = fingerprint(tmp.path());

        const std::vector<BackupListEntry> backups = listBackups(tmp.filePath(QStringLiteral("out")));
        QStringList udids;
        for (const BackupListEntry& b : backups)
            udids << b.udid;
        udids.sort();
        QCOMPARE(udids, (QStringList{"binary-info", "empty-info", "garbage-info", "good", "no-info"}));

        LibraryPage page;
        page.refresh({tmp.filePath(QStringLiteral("out")), backups, false, false, std::nullopt, {}});
        QCOMPARE(page.tiles().size(), 5);
        QStringList titles;
        for (BackupTile* tile : page.tiles())
            titles << tile->title()->text();
        QVERIFY(titles.contains(QStringLiteral("<b>Anna</b>")));
        // Four of the five have no name to read and fall back to "iPhone".
        QCOMPARE(titles.count(QStringLiteral("iPhone")), 4);
        QCOMPARE(fingerprint(tmp.path()), before);
    }

    // A folder that cannot be read is named, never passed off as "No backups here"; the backups that
    // could be read are shown beside it.
    void unreadableFoldersAreNamed_data()
    {
        // Also the number of tiles expected.
        QTest::addColumn<int>("readable");
        QTest::newRow("nothing else") << 0;
        QTest::newRow("beside a backup") << 1;
    }

    void unreadableFoldersAreNamed()
    {
        QFETCH(int, readable);
        std::vector<BackupListEntry> backups;
        if (readable) {
            BackupListEntry b;
            b.udid = QStringLiteral("good");
            b.path = QStringLiteral("/out/backup/good");
            b.deviceName = QStringLiteral("Anna");
            backups.push_back(b);
        }
        LibraryPage page;
        page.resize(900, 700);
        // isVisible() is false for all children of a page that is not shown.
        page.show();
        const QString folder = QStringLiteral("/out/backup/locked");
        page.refresh({QStringLiteral("/out"), backups, false, false, std::nullopt, {folder}});
        QVERIFY(page.emptyState()->isHidden());
        QVERIFY(page.unreadableNotice()->isVisible());
        QVERIFY(page.unreadableNotice()->text().contains(folder));
        QCOMPARE(page.tiles().size(), readable);
        page.refresh({QStringLiteral("/out"), backups, false, false, std::nullopt, {}});
        QVERIFY(page.unreadableNotice()->isHidden());
        QCOMPARE(page.emptyState()->isVisible(), !readable);
    }
};

QTEST_MAIN(TestLibraryFolders)
#include "tst_library_folders.moc"
