#include "exports/CsvWriter.h"
#include "l10n/Catalog.h"
#include "screens/ReportScreen.h"
#include "screens/ReportExports.h"
#include "screens/report/ReportHeader.h"
#include "records/RecordWords.h"
#include "support/ExportFixtures.h"
#include "support/FakeFileDialogs.h"
#include "widgets/OverlayHost.h"
#include "widgets/Overlay.h"
#include "widgets/SnackBarHost.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace tw;
using namespace tw::report;

namespace {

ReportLoader loaderOf(BackupResult result)
{
    auto shared = std::make_shared<BackupResult>(std::move(result));
    ReportLoader l;
    l.findDir = [](const QString& path) { return std::optional<QString>(path); };
    l.keysFor = [](const QString&) { return EncryptedContentOpener(); };
    l.read = [shared](const QString&, const EncryptedContentOpener&) { return std::move(*shared); };
    return l;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}

class TestReportExports : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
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
        QVERIFY(loaded.wait(10000) || _screen->state().data);
        _dialogs = std::make_unique<test::FakeFileDialogs>();
    }

    void change(const std::function<void(ReportScreenState&)>& f) { _screen->update(f); }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
    }
    void cleanup()
    {
        _surface.reset();
        _dialogs.reset();
    }

    void csvOfTheOpenConversationAfterTheSearch()
    {
        open(test::exportSample());
        change([](ReportScreenState& s) {
            s.chooseConvo(QStringLiteral("+33612345678"));
            s.typeQuery(QStringLiteral("CAFÉ"));
        });
        _dialogs->file = _dir.filePath(QStringLiteral("out.csv"));
        QVERIFY(_screen->header()->csvButton()->isEnabled());
        _screen->header()->csvButton()->click();
        QCOMPARE(_dialogs->suggestions, QStringList{"Messages_Élise_Martin.csv"});
        // Neither a type filter nor a confirm text of its own.
        QCOMPARE(_dialogs->types, QStringList{QString()});
        QCOMPARE(_dialogs->confirms, QStringList{QString()});
        QCOMPARE(readAll(*_dialogs->file), QByteArray("\xEF\xBB\xBF" "Date,Direction,Contact,Message\r\n"
                                              "2024-03-01 09:00:00,received,Élise Martin (+33612345678),Café à 10 € ?"));
        QCOMPARE(_snacks->currentText(), QStringLiteral("CSV exported: ") + *_dialogs->file);
    }

    void searchMatchingTheTitleKeepsEveryRow()
    {
        open(test::exportSample());
        change([](ReportScreenState& s) {
            s.chooseConvo(QStringLiteral("+33612345678"));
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
            s.typeQuery(QStringLiteral("manqué"));
        });
        const exports::ViewExport view = exports::viewExport(_screen->state(), _screen->deviceName());
        QCOMPARE(view.name, QStringLiteral("Calls_Élise's_iPhone"));
        QCOMPARE(view.rows.count, 1);
        QCOMPARE(view.rows.row(0)[1], QStringLiteral("missed"));
        change([](ReportScreenState& s) { s.typeQuery(QStringLiteral("missed")); });
        QCOMPARE(exports::viewExport(_screen->state(), _screen->deviceName()).rows.count, 0);
        QVERIFY(!_screen->header()->csvButton()->isEnabled());
        QVERIFY(!_screen->header()->pdfButton()->isEnabled());
    }

    void cancelledDialogWritesNothing()
    {
        open(test::exportSample());
        _screen->header()->csvButton()->click();
        QCOMPARE(_dialogs->suggestions.size(), 1);
        QVERIFY(_snacks->currentText().isEmpty());
    }

    void failedWriteIsReported()
    {
        open(test::exportSample());
        _dialogs->file = _dir.filePath(QStringLiteral("no/such/folder/x.csv"));
        _screen->header()->csvButton()->click();
        QVERIFY2(_snacks->currentText().startsWith(QStringLiteral("Couldn't save: ")), qPrintable(_snacks->currentText()));
    }

    void closedScreenStillWritesTheFile()
    {
        open(test::exportSample());
        _dialogs->holdSave = true;
        _screen->header()->csvButton()->click();
        delete _screen;
        const QString path = _dir.filePath(QStringLiteral("late.csv"));
        _dialogs->held(path);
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
            printer->setPageOrientation(QPageLayout::Portrait);
            print(printer);
        });
        QSignalSpy printed(_exports, &ReportExports::pdfPrinted);
        QVERIFY(_screen->header()->pdfButton()->isEnabled());
        _screen->header()->pdfButton()->click();
        QCOMPARE(docName, QStringLiteral("Messages_Élise_Martin"));
        QVERIFY(printed.wait(60000));
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {path});
        QVERIFY(info.waitForFinished(30000));
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("842 x 595 pts (A4)")));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString t = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(t.contains(QStringLiteral("Messages_Élise_Martin — 4 entries")), qPrintable(t));
    }

    void secondReportWaitsForTheFirstAndBothArePrinted()
    {
        open(test::exportSample());
        change([](ReportScreenState& s) { s.chooseConvo(QStringLiteral("+33612345678")); });
        QStringList paths;
        _exports->setPrintDialog([&](QWidget*, const QString&, std::function<void(std::shared_ptr<QPrinter>)> print) {
            paths << _dir.filePath(QStringLiteral("queued%1.pdf").arg(paths.size()));
            auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(paths.last());
            print(printer);
        });
        QSignalSpy printed(_exports, &ReportExports::pdfPrinted);
        _screen->header()->pdfButton()->click();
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
