#include "screens/ReportScreen.h"
#include "screens/report/ReportHeader.h"
#include "screens/report/ThreadMedia.h"
#include "screens/report/ThreadPane.h"
#include "services/ProcessServices.h"
#include "telemetry/Telemetry.h"

#include <QtTest>

using namespace tw;

namespace {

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
Q_DECLARE_METATYPE(Emit)

// The explorer's actions reach its owner as signals of the screen.
class TestReportActions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ProcessServices::reset(); }

    void actionsAreSignals_data()
    {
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
        QTest::newRow("media, all") << Emit([](ReportScreen& s) { emit s.header()->exportMedia(true); })
                                    << QByteArray(SIGNAL(mediaExportRequested(bool))) << QVariantList{true};
        QTest::newRow("media, shown") << Emit([](ReportScreen& s) { emit s.header()->exportMedia(false); })
                                      << QByteArray(SIGNAL(mediaExportRequested(bool))) << QVariantList{false};
        QTest::newRow("thread capture") << Emit([](ReportScreen& s) { emit s.threadPane()->captureRequested(); })
                                        << QByteArray(SIGNAL(threadCaptureRequested())) << QVariantList{};
        // The pane is rebuilt around new media services; its capture still reaches the owner.
        QTest::newRow("thread capture after new media") << Emit([](ReportScreen& s) {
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
        QSignalSpy loaded(&screen, &ReportScreen::loaded);
        QVERIFY(loaded.wait());
        QSignalSpy spy(&screen, signal.constData());
        press(screen);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.constFirst(), arguments);
    }
};

QTEST_MAIN(TestReportActions)
#include "tst_report_actions.moc"
