/*
 * Drives the report screen's CSV, PDF and picture exports, mostly through its buttons, with the
 * file and print dialogs answered by doubles, and checks the snack bar text and the bytes left on
 * disk. open() builds a window, a screen and a dialog double around a backup held in memory, and
 * cleanup() takes them down after each test. An export can end after the click that asked for it,
 * so the tests wait for a snack bar text, the pdfPrinted signal or the report worker before they
 * judge a file. Some PDF checks need the pdfinfo and pdftotext programs, and one test starts this
 * same program again as a child in order to kill it.
 */
#include "exports/CsvWriter.h"
#include "exports/ReportPdf.h"
#include "exports/SerialWorker.h"
#include "l10n/Catalog.h"
#include "screens/ReportScreen.h"
#include "screens/ReportExports.h"
#include "screens/report/ReportHeader.h"
#include "screens/report/ThreadPane.h"
#include "records/RecordWords.h"
#include "support/ExportFixtures.h"
#include "support/FakeFileDialogs.h"
#include "support/FileSizeLimit.h"
#include "widgets/OverlayHost.h"
#include "widgets/Overlay.h"
#include "widgets/SnackBarHost.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tw;
using namespace tw::report;

namespace {

// Makes a loader whose read hands out a result made beforehand; any path counts as a backup
// folder. The shared pointer lets copies of the loader share the one result. The read moves it
// out, so a loader is good for one read: a second would find only what the move left behind.
ReportLoader loaderOf(BackupResult result)
{
    auto shared = std::make_shared<BackupResult>(std::move(result));
    ReportLoader l;
    l.findDir = [](const QString& path) { return std::optional<QString>(path); };
    l.keysFor = [](const QString&) { return EncryptedContentOpener(); };
    l.read = [shared](const QString&, const EncryptedContentOpener&) { return std::move(*shared); };
    return l;
}

// One conversation long enough that its report takes seconds to draw.
BackupResult longConversation(int messages)
{
    BackupResult r;
    r.sms.reserve(size_t(messages));
    for (int i = 0; i < messages; ++i) {
        SmsRecord m;
        // Takes i as seconds within one day but writes whole minutes, so sixty messages in a row
        // share a time: i = 3725 gives 01:02:00. The largest use here, 60000 messages, ends at
        // 16:39, before the hour would wrap at 24.
        m.datetime = QStringLiteral("2024-03-01 %1:%2:00").arg(i / 3600 % 24, 2, 10, QLatin1Char('0')).arg(i / 60 % 60, 2, 10, QLatin1Char('0'));
        m.direction = i % 2 ? MessageDirection::Sent : MessageDirection::Received;
        // The same number for each message keeps them in one conversation, which the tests then
        // choose by this number.
        m.contact = m.handle = QStringLiteral("+33600000000");
        m.text = QStringLiteral("message %1 of a long conversation, long enough to wrap in its cell").arg(i);
        r.sms.push_back(std::move(m));
    }
    return r;
}

// The temporary files ReplacingFile leaves beside a target in a folder.
QStringList leftovers(const QString& folder)
{
    // The names begin with a dot, so on Unix systems they are listed only with the Hidden flag.
    return QDir(folder).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
}

// A missing file and an empty one give the same empty bytes. The tests therefore check that the
// earlier report has content before they compare a later read with it.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

exports::ExportTable earlierReportTable()
{
    return {{QStringLiteral("Date")}, {{QStringLiteral("2024-01-01")}}};
}

// A small report PDF written at `path` (its folder made), as an earlier export; its bytes, or none.
// The print dialog, answered with a PDF printer that prints to `path`.
void printsToFile(ReportExports& exports, const QString& path)
{
    // The printer is set up whole before it is handed over, and print is called at once, as if the
    // user had accepted the dialog straight away. The lambda holds its own copy of the path
    // because it runs after this function has returned.
    exports.setPrintDialog([path](QWidget*, const QString&, std::function<void(std::shared_ptr<QPrinter>)> print) {
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        print(printer);
    });
}

// Makes the folder before the write, and gives empty bytes when either step fails; the callers
// check for that, so a failed preparation is not mistaken for a failed export.
QByteArray writeEarlierReport(const QString& path)
{
    QString error;
    if (!QDir().mkpath(QFileInfo(path).path())
        || !exports::writeReportPdfFile(path, QStringLiteral("Earlier"), earlierReportTable(), nullptr, &error))
        return {};
    return readAll(path);
}

}

class TestReportExports : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    // Root of the window under test. The raw pointers below are set anew by open() and must not be
    // used once cleanup() has reset this one.
    std::unique_ptr<QWidget> _surface;
    OverlayHost* _overlays = nullptr;
    SnackBarHost* _snacks = nullptr;
    ReportScreen* _screen = nullptr;
    ReportExports* _exports = nullptr;
    std::unique_ptr<test::FakeFileDialogs> _dialogs;

    void open(BackupResult result)
    {
        _surface = std::make_unique<QWidget>();
        _surface->resize(1200, 800);
        auto* column = new QVBoxLayout(_surface.get());
        _overlays = new OverlayHost(_surface.get());
        _snacks = new SnackBarHost(_overlays);
        _screen = new ReportScreen(QStringLiteral("/backup"), QStringLiteral("Élise's iPhone"), [] {},
                                   loaderOf(std::move(result)), _surface.get());
        column->addWidget(_screen);
        _exports = ReportExports::attach(_screen);
        _surface->show();
        QSignalSpy loaded(_screen, &ReportScreen::loaded);
        // The read may have ended before the spy could hear it. Then no signal comes within the
        // wait, and the data already in the state counts as success.
        QVERIFY(loaded.wait(10000) || _screen->state().data);
        _dialogs = std::make_unique<test::FakeFileDialogs>();
    }

    void change(const std::function<void(ReportScreenState&)>& f) { _screen->update(f); }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        // The tests compare whole English texts, so the language must not depend on the machine.
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
    }
    void cleanup()
    {
        // The window goes before the dialogs, so that no screen is left when the double it was
        // using is destroyed.
        _surface.reset();
        _dialogs.reset();
    }

    void csvOfTheOpenConversationAfterTheSearch()
    {
        open(test::exportSample());
        change([](ReportScreenState& s) {
            s.chooseConvo(QStringLiteral("+33612345678"));
            // The search ignores case: CAFÉ finds the message that says Café, and the file gets
            // that one row out of the conversation's four.
            s.typeQuery(QStringLiteral("CAFÉ"));
        });
        _dialogs->file = _dir.filePath(QStringLiteral("out.csv"));
        QVERIFY(_screen->header()->csvButton()->isEnabled());
        _screen->header()->csvButton()->click();
        QCOMPARE(_dialogs->suggestions, QStringList{"Messages_Élise_Martin.csv"});
        // Neither a type filter nor a confirm text of its own.
        QCOMPARE(_dialogs->types, QStringList{QString()});
        QCOMPARE(_dialogs->confirms, QStringList{QString()});
        QTRY_COMPARE(_snacks->currentText(), QStringLiteral("CSV exported: ") + *_dialogs->file);
        // The literal is split after the byte order mark because a hex escape takes in each hex
        // digit that follows it, and the D and a of Date are hex digits. Lines are parted by CR
        // LF, with none after the last.
        QCOMPARE(readAll(*_dialogs->file), QByteArray("\xEF\xBB\xBF" "Date,Direction,Contact,Message\r\n"
                                              "2024-03-01 09:00:00,received,Élise Martin (+33612345678),Café à 10 € ?"));
    }

    void searchMatchingTheTitleKeepsEveryRow()
    {
        open(test::exportSample());
        change([](ReportScreenState& s) {
            s.chooseConvo(QStringLiteral("+33612345678"));
            // This matches the contact's name, which is the conversation's title, so the messages
            // are not filtered one by one and all four stay.
            s.typeQuery(QStringLiteral("élise"));
        });
        const exports::ViewExport view = exports::viewExport(_screen->state(), _screen->deviceName());
        QCOMPARE(view.rows.count, 4);
        QCOMPARE(view.heading, QStringLiteral("Messages_Élise_Martin — 4 entries"));
    }

    void itemCategoryTakesTheListAndTheDeviceName()
    {
        open(test::exportSample());
        change([](ReportScreenState& s) {
            s.setCategory(Category::Calls);
            // The search matches the French word although the interface is English: manqué finds
            // one call, which the export then writes as missed, while a search for missed below
            // finds nothing.
            s.typeQuery(QStringLiteral("manqué"));
        });
        const exports::ViewExport view = exports::viewExport(_screen->state(), _screen->deviceName());
        QCOMPARE(view.name, QStringLiteral("Calls_Élise's_iPhone"));
        QCOMPARE(view.rows.count, 1);
        QCOMPARE(view.rows.row(0)[1], QStringLiteral("missed"));
        change([](ReportScreenState& s) { s.typeQuery(QStringLiteral("missed")); });
        QCOMPARE(exports::viewExport(_screen->state(), _screen->deviceName()).rows.count, 0);
        // With no row left in the view there is nothing to export, so both buttons must be off.
        QVERIFY(!_screen->header()->csvButton()->isEnabled());
        QVERIFY(!_screen->header()->pdfButton()->isEnabled());
    }

    void cancelledDialogWritesNothing()
    {
        open(test::exportSample());
        // The double has been given no file, which stands for a dialog closed without a choice:
        // the name is suggested once and no message follows.
        _screen->header()->csvButton()->click();
        QCOMPARE(_dialogs->suggestions.size(), 1);
        QVERIFY(_snacks->currentText().isEmpty());
    }

    void failedWriteIsReported()
    {
        open(test::exportSample());
        // The folders do not exist and the export must not make them, so opening the file fails.
        _dialogs->file = _dir.filePath(QStringLiteral("no/such/folder/x.csv"));
        _screen->header()->csvButton()->click();
        QTRY_VERIFY2(_snacks->currentText().startsWith(QStringLiteral("Couldn't save: ")), qPrintable(_snacks->currentText()));
    }

    // A file that cannot be written is named once, after the system's reason, whichever button
    // wrote it.
    void failedSaveGivesTheReasonAndTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("camera");
        QTest::newRow("csv") << "x.csv" << false;
        QTest::newRow("thread picture") << "x.png" << true;
    }

    void failedSaveGivesTheReasonAndTheFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, camera);
        open(test::exportSample());
        const QString path = _dir.filePath(QStringLiteral("no/such/folder/") + name);
        _dialogs->file = path;
        if (camera)
            _screen->threadPane()->cameraButton()->click();
        else
            _screen->header()->csvButton()->click();
        // Waits for any text at all and compares afterwards, so a wrong message shows up in the
        // comparison instead of as a timeout.
        QTRY_VERIFY(!_snacks->currentText().isEmpty());
        QCOMPARE(_snacks->currentText(), l10n::tr().reportSaveFailed(QStringLiteral("No such file or directory (%1)").arg(path)));
    }

    // The CSV is written on the report worker, after the reports asked before it, and the window
    // goes on meanwhile.
    void csvIsWrittenOnTheReportWorker()
    {
        open(test::exportSample());
        // The worker runs one job at a time. A job that waits at this gate therefore holds back
        // the CSV queued behind it for as long as the test likes.
        auto gate = std::make_shared<QSemaphore>();
        // Opens the gate also when a check fails and the test returns early; otherwise the worker
        // would stay blocked for the tests that follow. After a normal run this is a second
        // release that nobody waits for.
        auto release = qScopeGuard([gate] { gate->release(); });
        exports::SerialWorker::reports().run([gate] { gate->acquire(); });
        _dialogs->file = _dir.filePath(QStringLiteral("queued.csv"));
        _screen->header()->csvButton()->click();
        // Keeps the event loop turning for a moment, so that a write made outside the worker, or a
        // message sent too early, would have time to appear.
        QTest::qWait(50);
        QVERIFY(!QFile::exists(*_dialogs->file));
        QVERIFY(_snacks->currentText().isEmpty());
        gate->release();
        QTRY_COMPARE(_snacks->currentText(), QStringLiteral("CSV exported: ") + *_dialogs->file);
        QVERIFY(readAll(*_dialogs->file).startsWith("\xEF\xBB\xBF" "Date,"));
    }

    void closedScreenStillWritesTheFile()
    {
        open(test::exportSample());
        // Keeps the save dialog open: the click returns without an answer, and held() gives the
        // path later.
        _dialogs->holdSave = true;
        _screen->header()->csvButton()->click();
        // The screen dies while its dialog is still open, so the export must carry the rows it
        // needs and not go back to the screen for them.
        delete _screen;
        const QString path = _dir.filePath(QStringLiteral("late.csv"));
        _dialogs->held(path);
        // An empty job queued behind the export. When it has run, the CSV before it is finished
        // and can be read.
        exports::SerialWorker::reports().runAndWait([] {});
        QVERIFY(readAll(path).startsWith("\xEF\xBB\xBF" "Date,"));
        QVERIFY(_snacks->currentText().isEmpty());
    }

    void printerGetsTheReportOnA4Landscape()
    {
        open(test::exportSample());
        change([](ReportScreenState& s) { s.chooseConvo(QStringLiteral("+33612345678")); });
        const QString path = _dir.filePath(QStringLiteral("printed.pdf"));
        QString docName;
        _exports->setPrintDialog([&](QWidget*, const QString& name, std::function<void(std::shared_ptr<QPrinter>)> print) {
            docName = name;
            auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(path);
            // Set to portrait on purpose: the report has to turn the page itself, whatever the
            // dialog left in the printer.
            printer->setPageOrientation(QPageLayout::Portrait);
            print(printer);
        });
        QSignalSpy printed(_exports, &ReportExports::pdfPrinted);
        QVERIFY(_screen->header()->pdfButton()->isEnabled());
        _screen->header()->pdfButton()->click();
        QCOMPARE(docName, QStringLiteral("Messages_Élise_Martin"));
        // wait() counts only a signal sent from now on, so this relies on the drawing ending after
        // the click has returned.
        QVERIFY(printed.wait(60000));
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {path});
        QVERIFY(info.waitForFinished(30000));
        // A4 is 297 by 210 mm; at 72 points to 25.4 mm that makes 842 by 595 points, with the long
        // side first for landscape.
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("842 x 595 pts (A4)")));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString t = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(t.contains(QStringLiteral("Messages_Élise_Martin — 4 entries")), qPrintable(t));
    }

    // A print to a PDF file that cannot be written whole (the disk full) keeps the earlier file,
    // leaves no temporary file and says why, naming the file.
    void aPrintThatCannotBeWholeKeepsTheEarlierFileAndSaysWhy()
    {
        const QString folder = _dir.filePath(QStringLiteral("full"));
        const QString target = QDir(folder).filePath(QStringLiteral("report.pdf"));
        const QByteArray earlier = writeEarlierReport(target);
        QVERIFY(!earlier.isEmpty());
        open(longConversation(3000));
        change([](ReportScreenState& s) { s.chooseConvo(QStringLiteral("+33600000000")); });
        printsToFile(*_exports, target);
        QSignalSpy printed(_exports, &ReportExports::pdfPrinted);
        {
            // Stands in for the full disk with a cap on file size: room for the earlier report and
            // 4096 bytes more, less than 3000 messages need. It holds only inside this block, so
            // the checks after it run without the cap. The system's reason is then File too large.
            const test::FileSizeLimit full(qint64(earlier.size()) + 4096);
            _screen->header()->pdfButton()->click();
            QVERIFY(printed.wait(120000));
        }
        QCOMPARE(readAll(target), earlier);
        QCOMPARE(leftovers(folder), QStringList());
        const QString shown = _snacks->currentText();
        QVERIFY2(shown.startsWith(QStringLiteral("Couldn't save: File too large (")) && shown.contains(target),
                 qPrintable(shown));
    }

    // Run as a child process by the test below (the variable names the file): prints a long
    // conversation to that PDF file, then waits to be killed.
    void printToFileChild()
    {
        const QString target = qEnvironmentVariable("TW_PRINT_CHILD_TARGET");
        // In an ordinary run this slot is called like the others, without the variable, and has to
        // step aside.
        if (target.isEmpty())
            QSKIP("run by killedPrintToFileLeavesTheEarlierFileWhole");
        open(longConversation(60000));
        change([](ReportScreenState& s) { s.chooseConvo(QStringLiteral("+33600000000")); });
        printsToFile(*_exports, target);
        _screen->header()->pdfButton()->click();
        // Keeps the event loop running for up to ten minutes, far longer than the 120 seconds the
        // parent waits before it gives up on the drawing.
        QTest::qWait(600000);
    }

    // A print to a PDF file killed while it draws leaves the earlier file of that name whole; what it
    // left of its temporary file goes when the next write into that folder starts.
    void killedPrintToFileLeavesTheEarlierFileWhole()
    {
        const QString folder = _dir.filePath(QStringLiteral("killed"));
        const QString target = QDir(folder).filePath(QStringLiteral("report.pdf"));
        const QByteArray earlier = writeEarlierReport(target);
        QVERIFY(!earlier.isEmpty());
        const exports::ExportTable earlierTable = earlierReportTable();
        QString error;

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TW_PRINT_CHILD_TARGET"), target);
        child.setProcessEnvironment(env);
        // A test program given a function name runs that one test, so the child does the print and
        // nothing else.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("printToFileChild")});
        QVERIFY(child.waitForStarted());
        // Killed once the drawing is under way: its output has grown somewhere.
        const auto drawing = [&] {
            // Either sign ends the wait. A temporary file above 20000 bytes is the expected one; a
            // changed target would mean that the print writes straight into it, and then the
            // comparison after the kill fails at once instead of the wait timing out.
            for (const QString& name : leftovers(folder))
                if (QFileInfo(QDir(folder).filePath(name)).size() > 20000)
                    return true;
            return readAll(target) != earlier;
        };
        QTRY_VERIFY_WITH_TIMEOUT(drawing(), 120000);
        // On Unix this is a signal the child cannot catch, so none of its own clean-up runs and
        // its temporary file stays behind.
        child.kill();
        QVERIFY(child.waitForFinished(10000));

        QCOMPARE(readAll(target), earlier);
        QCOMPARE(leftovers(folder).size(), 1);
        // Left by a run that ended before this program started.
        QFile stale(QDir(folder).filePath(leftovers(folder).first()));
        QVERIFY(stale.open(QIODevice::ReadWrite));
        // The child started after this program, so its file is newer than this process. Dating it
        // an hour back makes it look like the remains of an earlier run.
        QVERIFY(stale.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        stale.close();
        // Writes under another name in the same folder, which shows that the clean-up covers the
        // folder and not just the target's own leftovers.
        QVERIFY(exports::writeReportPdfFile(QDir(folder).filePath(QStringLiteral("next.pdf")), QStringLiteral("Next"),
                                            earlierTable, nullptr, &error));
        QCOMPARE(leftovers(folder), QStringList());
    }

    void secondReportWaitsForTheFirstAndBothArePrinted()
    {
        open(test::exportSample());
        change([](ReportScreenState& s) { s.chooseConvo(QStringLiteral("+33612345678")); });
        QStringList paths;
        _exports->setPrintDialog([&](QWidget*, const QString&, std::function<void(std::shared_ptr<QPrinter>)> print) {
            // Numbered by the paths already taken, queued0.pdf and then queued1.pdf, so the order
            // of the clicks can be matched with the headings below.
            paths << _dir.filePath(QStringLiteral("queued%1.pdf").arg(paths.size()));
            auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(paths.last());
            print(printer);
        });
        QSignalSpy printed(_exports, &ReportExports::pdfPrinted);
        _screen->header()->pdfButton()->click();
        // Changes the view right after the first click. The first report must still show the
        // conversation as it was when its button was pressed, and only the second one the calls.
        change([](ReportScreenState& s) { s.setCategory(Category::Calls); });
        _screen->header()->pdfButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(printed.size(), 2, 60000);
        const QStringList headings{"Messages_Élise_Martin — 4 entries", "Calls_Élise's_iPhone — 3 entries"};
        for (int i = 0; i < 2; ++i) {
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {paths[i], QStringLiteral("-")});
            QVERIFY(text.waitForFinished(30000));
            const QString t = QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY2(t.contains(headings[i]), qPrintable(t));
        }
    }
};

QTEST_MAIN(TestReportExports)
#include "tst_report_exports.moc"
