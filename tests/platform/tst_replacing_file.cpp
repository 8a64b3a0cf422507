/*
 * Runs the file writers against real temporary folders and checks both the bytes at the target
 * path and the complete folder listing, hidden files included. Writers with different parameters
 * are wrapped in one Writer signature, path and error in, success out, so that a data function can
 * hand any of them to the same test body. A body usually puts earlier or leftover files in place,
 * makes a write, and compares what remains. Each body makes its own QTemporaryDir, so rows never
 * share a target folder.
 */
#include "platform/ReplacingFile.h"
#include "platform/StaleFiles.h"
#include "evidence/EvidencePdf.h"
#include "exports/CsvWriter.h"
#include "exports/ReportPdf.h"
#include "l10n/Catalog.h"
#include "media/FileCopy.h"
#include "support/EvidenceFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/MediaTestKit.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <tuple>
#include <vector>

using namespace tw;

namespace {

using Writer = std::function<bool(const QString& path, QString* error)>;

// The output must outgrow the mid-write limits below, 64 KiB for the PDF and 16 KiB for the CSV,
// or those rows would not fail. In the CSV a row has at least 18 characters of date and 18 of
// message, so 3000 rows give over 100,000 bytes.
exports::ExportTable longTable()
{
    exports::ExportTable table{{QStringLiteral("Date"), QStringLiteral("Message")}, {}};
    for (int i = 0; i < 3000; ++i)
        table.rows.push_back({QStringLiteral("2024-01-01 10:00:%1").arg(i % 60), QStringLiteral("ligne %1 du rapport").arg(i)});
    return table;
}

// Writes `bytes` through the copy that media exports and saved attachments use.
Writer copyWriter(const QByteArray& bytes)
{
    // `bytes` is captured by value because the Writer runs after the data function that made it
    // has returned.
    return [bytes](const QString& path, QString* error) {
        // The source lies in the target's own folder, where the tests list the files afterwards,
        // so it has to be gone again before this returns.
        const QString source = QFileInfo(path).absoluteDir().filePath(QStringLiteral("source.bin"));
        test::writeBytes(source, bytes);
        try {
            media::copyFileTo(source, path, QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
        } catch (const std::exception& e) {
            *error = QString::fromUtf8(e.what());
        }
        // Reached after a failed copy too, since the exception is caught above. Success is then
        // read from `error`, so the caller must pass it in empty.
        QFile::remove(source);
        return error->isEmpty();
    };
}

// Leaves files of those names in `dir`, last written an hour ago.
bool leaveOldFiles(const QTemporaryDir& dir, const QStringList& names)
{
    for (const QString& name : names) {
        test::writeBytes(dir.filePath(name), "left");
        // setFileTime needs an open file, and ReadWrite opens it without truncating, so the bytes
        // just written stay. The first file that cannot be aged ends the loop with false.
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadWrite)
            || !f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime))
            return false;
    }
    return true;
}

QStringList sortedFilesIn(const QTemporaryDir& dir)
{
    // QDir::Hidden is needed to see names that start with a dot, as the temporary files do. The
    // list is sorted again because QDir's order need not match the QStringList::sort that callers
    // apply to their expected names.
    QStringList found = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    found.sort();
    return found;
}

// The PDF made from these eight rows, each with its own picture, has to be larger than the 16 KiB
// limit of the "evidence pdf" row.
evidence::EvidenceDocument evidenceWithShots()
{
    evidence::EvidenceDocument doc;
    doc.titles = QStringLiteral("Marie Dupont");
    doc.today = QDate(2024, 5, 1);
    for (int n = 1; n <= 8; ++n) {
        evidence::EvidencePdfRow row;
        row.source = QStringLiteral("SMS");
        row.author = QStringLiteral("Marie");
        row.excerpt = QStringLiteral("message %1").arg(n);
        row.png = test::numberedPng(n, 400, 700);
        doc.rows.push_back(std::move(row));
    }
    return doc;
}

}

using test::readBytes;
using test::writeBytes;

// QtTest runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its table. A failed QVERIFY or QCOMPARE returns from the slot at once, so later
// lines may rely on the earlier checks.
class TestReplacingFile : public QObject {
    Q_OBJECT
private slots:
    void replacesTheFileAndLeavesNothingBeside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shot.png"));
        // The earlier content is longer than the new one on purpose: writing over it in place
        // without truncating would leave "new and longer".
        writeBytes(path, "old and longer");
        QString error;
        QVERIFY2(replaceFile(path, "new", &error), qPrintable(error));
        QCOMPARE(readBytes(path), QByteArray("new"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("shot.png")});
    }

    void failureNamesTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("start");
        QTest::newRow("missing folder") << "no/such/folder/x.png" << "cannot write ";
        QTest::newRow("no name") << "" << "no file name";
    }

    void failureNamesTheFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, start);
        QTemporaryDir dir;
        // filePath("") would give the folder itself, so the "no name" row needs a truly empty
        // path.
        const QString path = name.isEmpty() ? QString() : dir.filePath(name);
        QString error;
        QVERIFY(!replaceFile(path, "bytes", &error));
        QVERIFY2(error.startsWith(start), qPrintable(error));
        if (!path.isEmpty())
            QVERIFY(error.contains(path));
    }

    // On a full disk (here a file size limit) every writer refuses to replace the earlier file, leaves
    // no temporary file and gives the system's reason, whichever write call failed: one in the
    // middle, or the very last one, which the disk takes only in part (a limit one byte short).
    void failedWriteKeepsTheEarlierFile_data()
    {
        QTest::addColumn<Writer>("write");
        QTest::addColumn<qint64>("limit");
        const QByteArray png = test::numberedPng(1, 800, 1400);
        // The number in each entry is the limit in bytes for a failure midway, so it must stay
        // below the size of the finished file; for the plain bytes and the copy it is half the
        // picture.
        std::vector<std::tuple<const char*, Writer, qint64>> writers = {
            {"bytes", [png](const QString& path, QString* error) { return replaceFile(path, png, error); }, png.size() / 2},
            {"report pdf",
             [](const QString& path, QString* error) {
                 return exports::writeReportPdfFile(path, QStringLiteral("Rapport"), longTable(), nullptr, error);
             },
             64 * 1024},
            {"evidence pdf",
             [](const QString& path, QString* error) {
                 const auto t = l10n::lookupAppLocalizations(QLocale(QLocale::English));
                 const auto day = [](const QDateTime& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };
                 return evidence::writeEvidencePdf(path, evidenceWithShots(), t, {day, day, day}, nullptr, error, nullptr);
             },
             16 * 1024},
            {"csv", [](const QString& path, QString* error) { return exports::writeCsvFile(path, longTable(), error); },
             16 * 1024},
        };
        // A copy's source is written before any limit.
        auto sources = std::make_shared<QTemporaryDir>();
        const QString source = sources->filePath(QStringLiteral("photo.png"));
        test::writeBytes(source, png);
        // The lambda holds `sources` as well as the path, so the folder lives as long as any copy
        // of this Writer. Otherwise it would be deleted when the data function returns, before the
        // test body reads the source.
        writers.emplace_back("copy",
                             [sources, source](const QString& path, QString* error) {
                                 // The test body passes the same string to several writes, and
                                 // success here means an empty error. Without clearing, the text
                                 // of the failed write would make the later, unlimited one look
                                 // failed.
                                 error->clear();
                                 try {
                                     media::copyFileTo(source, path, std::nullopt, media::TargetFolder::MadeByThisRun);
                                 } catch (const std::exception& e) {
                                     *error = QString::fromUtf8(e.what());
                                 }
                                 return error->isEmpty();
                             },
                             png.size() / 2);
        for (const auto& [name, writer, middle] : writers) {
            QTest::newRow(name) << writer << middle;
            // The size of the finished file is not known here, so -1 means one byte less than
            // whatever the test body measures.
            QTest::newRow(qPrintable(QStringLiteral("%1, its last byte").arg(QLatin1String(name)))) << writer << qint64(-1);
        }
    }

    void failedWriteKeepsTheEarlierFile()
    {
        QFETCH(Writer, write);
        QFETCH(qint64, limit);
        QTemporaryDir dir;
        QString error;
        if (limit < 0) {
            // Short of the whole file's size, measured by a write without a limit.
            const QString whole = dir.filePath(QStringLiteral("whole.out"));
            QVERIFY2(write(whole, &error), qPrintable(error));
            // A whole file of 5000 bytes turns -1 into a limit of 4999. This needs a writer whose
            // output has the same length each time it runs.
            limit += QFileInfo(whole).size();
            // The measured file must go, because the listing at the end allows report.out alone.
            QVERIFY(QFile::remove(whole));
        }
        const QString path = dir.filePath(QStringLiteral("report.out"));
        const QByteArray earlier("%PDF-1.4 the earlier file, whole");
        writeBytes(path, earlier);
        bool written = true;
        {
            // Held for this block only, so that the checks, their log output and the last write
            // run without the limit.
            const test::FileSizeLimit full(limit);
            written = write(path, &error);
        }
        QVERIFY(!written);
        // This is the system's text for EFBIG, the error of a write past the file size limit.
        QVERIFY2(error.contains(QStringLiteral("File too large")), qPrintable(error));
        QCOMPARE(readBytes(path), earlier);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.out")});
        // Without the limit the same writer succeeds: the failure was the disk's.
        QVERIFY2(write(path, &error), qPrintable(error));
        QVERIFY(readBytes(path) != earlier);
    }

    // Temporary files of killed writes go when the next write into their folder starts; files that
    // only look alike stay, a person's own "report.csv.backup" among them.
    void staleTemporariesAreRemoved()
    {
        QTemporaryDir dir;
        // The pattern that goes is a leading dot, the target's name, eight hexadecimal digits and
        // ".tmp".
        const QStringList stale{".report.pdf.0a1b2c3d.tmp", ".Calls_x.csv.00ff12ab.tmp"};
        // Near misses: ".report.pdf.tmp" lacks the digits, and the others lack the leading dot and
        // the ".tmp" ending. All are as old as the stale ones, so age alone cannot decide.
        const QStringList kept{"notes.csv", "Calls_x.csv.backup1", "report.pdf.aBcD12", ".report.pdf.tmp",
                               "report.csv.backup", "Calls_x.csv.aBcD12"};
        QVERIFY(leaveOldFiles(dir, stale + kept));
        QString error;
        QVERIFY2(replaceFile(dir.filePath(QStringLiteral("new.png")), "png", &error), qPrintable(error));
        QStringList expected = kept;
        expected << QStringLiteral("new.png");
        expected.sort();
        QCOMPARE(sortedFilesIn(dir), expected);
    }

    // Parts of copies whose process was killed go when the next write into their folder starts,
    // whichever writer it is; a part of a process still running stays, and so do a person's files
    // that only look like a part.
    void partsOfKilledCopiesAreRemoved_data()
    {
        QTest::addColumn<Writer>("write");
        QTest::newRow("copy") << copyWriter("photo");
        QTest::newRow("replacing file") << Writer([](const QString& path, QString* error) { return replaceFile(path, "png", error); });
    }

    void partsOfKilledCopiesAreRemoved()
    {
        QFETCH(Writer, write);
        QProcess ended;
        ended.start(QStringLiteral("true"), {});
        QVERIFY(ended.waitForStarted());
        // Read between start and finish, because QProcess gives 0 once the process has ended. The
        // short-lived "true" serves only to supply the id of a process that is gone.
        const qint64 dead = ended.processId();
        QVERIFY(ended.waitForFinished());
        // The system may give an id out again, so this confirms that the rows rest on a dead
        // process before any name is built from it.
        QVERIFY(!processIsRunning(dead));
        // The parent and the test itself are two processes sure to be alive during the write.
        const QString running = QString::number(getppid());
        const QString self = QString::number(QCoreApplication::applicationPid());
        const QString gone = QString::number(dead);

        QTemporaryDir dir;
        // A part is named ".part-", process id, "-", number, with or without one extension after
        // it.
        const QStringList stale{"2024-05-07_143012_Received_Photo.part-" + gone + "-1.jpg", "Vacances.part-" + gone + "-12"};
        // The first two belong to living processes. The others break the pattern: a number
        // missing, a letter or word in place of a number, a second extension, or the process id 0.
        const QStringList kept{"2024-05-07_143012_Sent_Video.part-" + running + "-2.mp4",
                               "Clip.part-" + self + "-3.mov",
                               "Holiday.part-2.jpg",
                               "notes.part-12-a.txt",
                               "Report.part-" + gone + ".pdf",
                               "film.part-" + gone + "-1.mp4.backup",
                               "chapter.part-one-1.txt",
                               "scan.part-0-1.png"};
        QVERIFY(leaveOldFiles(dir, stale + kept));
        QString error;
        QVERIFY2(write(dir.filePath(QStringLiteral("new.png")), &error), qPrintable(error));
        QStringList expected = kept;
        expected << QStringLiteral("new.png");
        expected.sort();
        QCOMPARE(sortedFilesIn(dir), expected);
    }

    // A name the folder takes is written, over an earlier file too, though the temporary beside it
    // could not carry the whole name: names of 255 bytes, in Latin letters and in a script of three
    // bytes a character.
    void namesThatFillAFolderEntryAreWritten_data()
    {
        QTest::addColumn<Writer>("write");
        QTest::addColumn<QString>("name");
        const std::vector<std::pair<const char*, Writer>> writers = {
            {"bytes", [](const QString& path, QString* error) { return replaceFile(path, "new", error); }},
            {"copy", copyWriter("new")},
        };
        // Each name comes to 255 bytes: 251 + 4 here, 84 characters of three bytes + 3 for the
        // next, and 255 single letters without an extension for the last.
        const QString latin = QString(251, u'a') + QStringLiteral(".png");
        const QString han = QString(84, QChar(0x5199)) + QStringLiteral(".gz");
        const QString noSuffix = QString(255, u'b');
        for (const auto& [writer, write] : writers)
            for (const auto& [kind, name] : {std::pair{"latin", latin}, {"han", han}, {"no extension", noSuffix}})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(writer), QLatin1String(kind)))) << write << name;
    }

    void namesThatFillAFolderEntryAreWritten()
    {
        QFETCH(Writer, write);
        QFETCH(QString, name);
        // The limit counts encoded bytes, not characters: the "han" name has only 87 characters. A
        // shorter name would pass without testing anything.
        QCOMPARE(QFile::encodeName(name).size(), 255);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        writeBytes(path, "old and longer");
        QString error;
        QVERIFY2(write(path, &error), qPrintable(error));
        QCOMPARE(readBytes(path), QByteArray("new"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    void uncommittedWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        writeBytes(path, "old");
        {
            // Nothing commits this object, so leaving the block destroys it with its write
            // unfinished. The earlier file must then be intact and the temporary gone.
            ReplacingFile file(path);
            QString error;
            QVERIFY(file.open(&error));
            file.device().write("half of a new one");
            // Readable while it is written.
            QVERIFY(file.device().seek(0));
            QCOMPARE(file.device().read(4), QByteArray("half"));
        }
        QCOMPARE(readBytes(path), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.pdf")});
    }
};

// QTEST_MAIN makes a GUI application where the GUI module is linked, unlike the guiless variant.
// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestReplacingFile)
#include "tst_replacing_file.moc"
