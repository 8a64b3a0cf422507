/*
 * Drives a ReportScreen through stubbed loading and checks what its owner can observe. Each test
 * builds its own screen on a loader made of plain lambdas, waits for the loaded signal, and only
 * then touches the header or the thread pane. One data-driven test emits a child's signal and
 * expects exactly one matching signal from the screen; the other two cover swapping the media
 * services and the path handed from the folder search to the reader.
 */
#include "screens/ReportScreen.h"
#include "screens/report/ReportHeader.h"
#include "screens/report/ThreadMedia.h"
#include "screens/report/ThreadPane.h"
#include "services/ProcessServices.h"
#include "telemetry/Telemetry.h"

#include <QPointer>
#include <QtTest>

using namespace tw;

namespace {

// Fills the three loader hooks with stubs, so no real backup is needed: the search returns the
// path it was given, and the reader returns a default-constructed result. A test can replace
// single hooks on the returned copy.
ReportLoader emptyLoader()
{
    ReportLoader l;
    l.findDir = [](const QString& path) { return std::optional<QString>(path); };
    l.keysFor = [](const QString&) { return EncryptedContentOpener(); };
    l.read = [](const QString&, const EncryptedContentOpener&) { return BackupResult(); };
    return l;
}

}

using Emit = std::function<void(ReportScreen&)>;
// Lets a QVariant hold the callable, which a Qt Test data column requires. The macro specialises a
// Qt template, so it has to stay at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Emit)

// The explorer's actions reach its owner as signals of the screen.
class TestReportActions : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test function, not before each data row.
    void initTestCase() { ProcessServices::reset(); }

    void actionsAreSignals_data()
    {
        // Column names and types must match the QFETCH lines in actionsAreSignals, which look them
        // up by name at run time.
        QTest::addColumn<Emit>("press");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QVariantList>("arguments");
        QTest::newRow("assistant") << Emit([](ReportScreen& s) { emit s.header()->askAi(); })
                                   << QByteArray(SIGNAL(assistantRequested(QString))) << QVariantList{QString()};
        QTest::newRow("evidence") << Emit([](ReportScreen& s) { emit s.header()->evidence(); })
                                  << QByteArray(SIGNAL(evidenceRequested())) << QVariantList{};
        QTest::newRow("csv") << Emit([](ReportScreen& s) { emit s.header()->exportCsv(); })
                             << QByteArray(SIGNAL(csvExportRequested())) << QVariantList{};
        QTest::newRow("pdf") << Emit([](ReportScreen& s) { emit s.header()->exportPdf(); })
                             << QByteArray(SIGNAL(pdfExportRequested())) << QVariantList{};
        // The true and false rows together show that the flag is passed on; a relay that always
        // sent one value would fail one of them.
        QTest::newRow("media, all") << Emit([](ReportScreen& s) { emit s.header()->exportMedia(true); })
                                    << QByteArray(SIGNAL(mediaExportRequested(bool))) << QVariantList{true};
        QTest::newRow("media, shown") << Emit([](ReportScreen& s) { emit s.header()->exportMedia(false); })
                                      << QByteArray(SIGNAL(mediaExportRequested(bool))) << QVariantList{false};
        QTest::newRow("thread capture") << Emit([](ReportScreen& s) { emit s.threadPane()->captureRequested(); })
                                        << QByteArray(SIGNAL(threadCaptureRequested())) << QVariantList{};
        // The pane takes new media services; its capture still reaches the owner.
        QTest::newRow("thread capture after new media") << Emit([](ReportScreen& s) {
            // The swap comes before the emit, and the pane is fetched again afterwards. The screen
            // is the QObject parent, so it deletes the services.
            s.setThreadMedia(new report::ThreadMedia(&s));
            emit s.threadPane()->captureRequested();
        }) << QByteArray(SIGNAL(threadCaptureRequested())) << QVariantList{};
    }

    void actionsAreSignals()
    {
        QFETCH(Emit, press);
        QFETCH(QByteArray, signal);
        QFETCH(QVariantList, arguments);
        ReportScreen screen(QStringLiteral("/b"), QStringLiteral("Phone"), {}, emptyLoader());
        // The spy must exist before the event loop runs, since wait() succeeds only on an emission
        // that arrives while it is waiting.
        QSignalSpy loaded(&screen, &ReportScreen::loaded);
        QVERIFY(loaded.wait());
        // Attached after loading, so only signals caused by the press are counted.
        QSignalSpy spy(&screen, signal.constData());
        press(screen);
        // No event loop runs between the press and this check, so the relay has to be synchronous.
        // A doubled connection would give 2 and fail.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.constFirst(), arguments);
    }

    // New media services go into the pane the screen has, which then asks them.
    void newMediaServicesServeTheSamePane()
    {
        ReportScreen screen(QStringLiteral("/b"), QStringLiteral("Phone"), {}, emptyLoader());
        QSignalSpy loaded(&screen, &ReportScreen::loaded);
        QVERIFY(loaded.wait());
        // QPointer turns null if the pane is destroyed, so a new pane at a reused address can't
        // pass for the old one.
        const QPointer<report::ThreadPane> pane = screen.threadPane();
        auto* media = new report::ThreadMedia(&screen);
        screen.setThreadMedia(media);
        QCoreApplication::processEvents();
        QCOMPARE(screen.threadPane(), pane.data());
        // The search is recursive, so a second pane left anywhere below the screen would be found.
        QCOMPARE(screen.findChildren<report::ThreadPane*>().size(), 1);
        QCOMPARE(screen.threadMedia(), media);
    }

    // The backup's folder is looked for once; the reader is given the folder found.
    void theReaderIsGivenTheFolderFound()
    {
        // The lambdas hold references to these locals, which are declared before the screen and
        // therefore outlive it.
        int finds = 0;
        QStringList read;
        ReportLoader l = emptyLoader();
        l.findDir = [&finds](const QString& path) {
            ++finds;
            return std::optional<QString>(path + QStringLiteral("/00008110-A"));
        };
        l.read = [&read](const QString& folder, const EncryptedContentOpener&) {
            read << folder;
            return BackupResult();
        };
        ReportScreen screen(QStringLiteral("/b"), QStringLiteral("Phone"), {}, l);
        QSignalSpy loaded(&screen, &ReportScreen::loaded);
        QVERIFY(loaded.wait());
        QCOMPARE(finds, 1);
        // Here "/b" becomes "/b/00008110-A". Comparing the whole list also proves that the reader
        // ran exactly once.
        QCOMPARE(read, QStringList{QStringLiteral("/b/00008110-A")});
    }
};

QTEST_MAIN(TestReportActions)
#include "tst_report_actions.moc"
