/*
 * Starts the application as a separate process on a JSON task list in a folder of its own, then
 * judges it from outside by its exit code, its standard error and the files left in that folder.
 * One sample backup is written before the first test and shared by the runs. A good list must give
 * its images and a summary equal to a stored golden file; a malformed one must end with code 1 and
 * leave nothing but the list.
 */
#include "support/AppRun.h"
#include "support/BackupSample.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that cannot be opened reads as empty, so a missing summary fails the comparison with a
// golden file that has content.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY returns from this helper alone: after a failed open the failure is recorded, but the
// caller goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

const QString kGolden = QStringLiteral(TW_SOURCE_DIR "/tests/e2e/golden/");

}

class TestBatchCapture : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _home;
    QString _outDir;

    // Runs the batch of `list` in a fresh folder, which is also the working directory.
    tw::test::AppRun runBatch(const QString& folder, const QByteArray& list)
    {
        QDir().mkpath(folder);
        writeFile(QDir(folder).filePath(QStringLiteral("tasks.json")), list);
        // ZQ_BATCH is a bare name and is found through the working directory. The window capture
        // is aimed at the same folder, so an unwanted one would show up in the file listing.
        const QStringList env = {QStringLiteral("ZQ_PAGE=report"), QStringLiteral("ZQ_DIR=") + _outDir,
                                 QStringLiteral("ZQ_SIZE=1280x800"), QStringLiteral("ZQ_BATCH=tasks.json"),
                                 QStringLiteral("ZQ_SNAPSHOT=") + QDir(folder).filePath(QStringLiteral("window.png")),
                                 QStringLiteral("ZQ_WAIT=300")};
        return tw::test::runApplication(_home, env, 120000, folder);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_home.isValid());
        _outDir = tw::test::writeSampleHome(_home);
    }

    void writesTheSummaryAndEndsTheRun_data()
    {
        // Task lists in French local time (the tests run with TZ=Europe/Paris), beside their summaries.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("images");
        QTest::newRow("some found") << "batch-mixed.json" << QStringList{"famille.png", "ana.png", "zoe.png"};
        QTest::newRow("none found") << "batch-none.json" << QStringList{};
    }

    void writesTheSummaryAndEndsTheRun()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, images);
        // Each row gets its own folder from its tag, "some found" becoming "some-found", so files
        // of one row cannot satisfy another.
        const QString folder = _home.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        const tw::test::AppRun run = runBatch(folder, readFile(kGolden + list));
        QVERIFY2(run.finished, "the batch did not end the run");
        QVERIFY2(run.exitCode == 0, run.stderrText.constData());
        const QByteArray summary = readFile(QDir(folder).filePath(QStringLiteral("tasks.json.bilan.json")));
        // Kept beside the build for a look when it differs.
        writeFile(QDir(QStringLiteral(TW_BINARY_DIR)).filePath(QStringLiteral("tests/") + list + QStringLiteral(".bilan.json")), summary);
        // The comparison is byte for byte, so key order and indentation count too.
        QCOMPARE(summary, readFile(kGolden + list + QStringLiteral(".bilan.json")));
        // The batch ended the run before the window capture; only its own files are there.
        QStringList expected = images;
        expected << QStringLiteral("tasks.json") << QStringLiteral("tasks.json.bilan.json");
        QStringList present = QDir(folder).entryList(QDir::Files);
        // Both lists are sorted because the order of the files does not matter, only that none is
        // missing or extra.
        expected.sort();
        present.sort();
        QCOMPARE(present, expected);
        for (const QString& name : images) {
            const QImage image(QDir(folder).filePath(name));
            // An image that fails to load has width 0, so this also catches a damaged file.
            QVERIFY2(image.width() > 800 && image.height() > 1000, qPrintable(name));
            image.save(QDir(QStringLiteral(TW_BINARY_DIR)).filePath(QStringLiteral("tests/batch-") + name));
        }
    }

    void aMalformedListWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("not JSON") << QByteArray("[{\"at\": \"2024-07-14 12:00\", \"out\": \"a.png\"}") << QByteArray("not valid JSON");
        QTest::newRow("not an array") << QByteArray(R"({"at": "2024-07-14 12:00", "out": "a.png"})") << QByteArray("not a JSON array");
        // The first task is valid, yet a.png must not appear: the whole list has to be checked
        // before any output is written. Tasks are counted from 1 in the message.
        QTest::newRow("second task without a date")
            << QByteArray(R"([{"at": "2024-07-14 12:00", "out": "a.png"}, {"match": "x", "out": "b.png"}])")
            << QByteArray("task 2: \"at\" is missing");
        QTest::newRow("a date that does not parse")
            << QByteArray(R"([{"at": "2024-07-14 12:00", "out": "a.png"}, {"at": "hier", "out": "b.png"}])")
            << QByteArray("task 2: \"at\" is not an ISO-8601 date-time");
    }

    void aMalformedListWritesNothing()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, reason);
        const QString folder = _home.filePath(QStringLiteral("bad-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        const tw::test::AppRun run = runBatch(folder, list);
        QVERIFY2(run.finished, "a malformed list left the run going");
        // A crash also ends the process, so the exit code is compared only once a normal exit is
        // established.
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.stderrText.contains("tasks.json: " + reason), run.stderrText.constData());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("tasks.json")});
    }
};

QTEST_GUILESS_MAIN(TestBatchCapture)
#include "tst_batch_capture.moc"
