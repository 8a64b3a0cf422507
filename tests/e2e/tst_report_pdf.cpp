/*
 * Has the application write a conversation as a PDF during a screenshot run and inspects the file
 * with the pdfinfo, pdftotext, pdftohtml and pdffonts command-line tools. A large sample backup is
 * created once and serves all the tests. The first test checks the contents of a German report;
 * the other two make the writing fail and check the exit code, one of them also that an existing
 * file survives.
 */
#include "l10n/Catalog.h"
#include "support/AppEnvironment.h"
#include "support/AppRun.h"
#include "support/BackupSample.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Blocks until the tool ends, for at most 60 seconds. A tool that cannot be started gives an empty
// string, which then fails the caller's check of the text.
QString tool(const QString& name, const QStringList& args)
{
    QProcess p;
    p.start(name, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}

class TestReportPdfSnapshot : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _home;
    QString _outDir;

private slots:
    void initTestCase()
    {
        QVERIFY(_home.isValid());
        tw::test::SampleOptions options;
        // The sample has to be large enough for a conversation of more than 100 entries that fills
        // more than two pages, as the first test requires.
        options.scale = 2500;
        _outDir = tw::test::writeSampleHome(_home, options);
    }

    void writesTheConversationReport()
    {
        const QString pdf = _home.filePath(QStringLiteral("report.pdf"));
        const QString png = _home.filePath(QStringLiteral("report.png"));
        QCOMPARE(tw::test::runApp(_home, {"ZQ_PAGE=report", "ZQ_SNAPSHOT=" + png, "ZQ_WAIT=4", "ZQ_SIZE=1280x800", "ZQ_LANG=de",
                                "ZQ_DIR=" + _outDir, "ZQ_CAT=sms", "ZQ_CONVO=Zoé", "ZQ_PDF=" + pdf}, 120000),
                 0);
        // The expected column titles come from the German catalogue, to match ZQ_LANG=de in the
        // run above.
        const auto de = l10n::lookupAppLocalizations(QLocale(QStringLiteral("de")));
        const QString info = tool("pdfinfo", {pdf});
        // A4 measures 595 x 842 points upright, so the width coming first means landscape.
        QVERIFY2(info.contains(QStringLiteral("842 x 595 pts (A4)")), qPrintable(info));
        // Without a match this becomes 0 and the next check fails, so the loop over the pages
        // cannot pass by having nothing to do.
        const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
        QVERIFY2(pages > 2, qPrintable(info));
        const QString first = tool("pdftotext", {"-f", "1", "-l", "1", pdf, "-"});
        const QRegularExpressionMatch heading =
            QRegularExpression(QStringLiteral("Nachrichten_Zoé_Lefèvre – (\\d+) Einträge")).match(first);
        QVERIFY2(heading.hasMatch(), qPrintable(first.left(500)));
        QVERIFY(heading.captured(1).toInt() > 100);
        // Reads the pages one at a time, because the column titles must be repeated on each; the
        // text of the whole file would hide a page that lacks them.
        for (int p = 1; p <= pages; ++p) {
            const QString text = tool("pdftotext", {"-f", QString::number(p), "-l", QString::number(p), pdf, "-"});
            for (const QString& label : {de.reportColDate(), de.reportColDirection(), de.reportColContact(), de.reportColMessage()})
                QVERIFY2(text.contains(label), qPrintable(QStringLiteral("page %1: %2").arg(p).arg(label)));
        }
        // The outline is the tree of bookmarks that a PDF reader shows beside the pages.
        QVERIFY(tool("pdftohtml", {"-xml", "-i", "-stdout", "-q", pdf}).contains(QStringLiteral("<outline>")));
        QVERIFY(tool("pdffonts", {pdf}).contains(QStringLiteral("LiberationSans-Bold")));
        QVERIFY(QFileInfo::exists(png));
        QFile::copy(pdf, QDir(QStringLiteral(TW_BINARY_DIR)).filePath(QStringLiteral("tests/report-snapshot.pdf")));
        QFile::remove(QDir(QStringLiteral(TW_BINARY_DIR)).filePath(QStringLiteral("tests/report-snapshot.png")));
        QFile::copy(png, QDir(QStringLiteral(TW_BINARY_DIR)).filePath(QStringLiteral("tests/report-snapshot.png")));
    }

    // On a full disk (here a limit on the size of files) the PDF is not written: the earlier file
    // stays whole, no temporary file is left, and the run ends with 1 and the system's reason.
    void fullDiskKeepsTheEarlierPdf()
    {
        // The report gets a folder of its own and the window's PNG goes elsewhere, so the listing
        // below can demand exactly one file, hidden ones included.
        const QString folder = _home.filePath(QStringLiteral("full"));
        QVERIFY(QDir().mkpath(folder));
        const QString pdf = QDir(folder).filePath(QStringLiteral("report.pdf"));
        // Short, recognisable contents, compared byte for byte after the run; a file that was
        // truncated or partly overwritten would differ.
        const QByteArray earlier("%PDF-1.4 the earlier report, whole\n%%EOF\n");
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
        file.close();
        // The callback at the end applies the limit of 48 * 1024 = 49152 bytes to the
        // application's process. The report has to be larger than that for its writing to fail.
        const tw::test::AppRun run = tw::test::runApplication(
            _home, {"ZQ_PAGE=report", "ZQ_SNAPSHOT=" + _home.filePath(QStringLiteral("full.png")), "ZQ_WAIT=4",
                    "ZQ_DIR=" + _outDir, "ZQ_CAT=sms", "ZQ_CONVO=Zoé", "ZQ_PDF=" + pdf},
            120000, {}, {}, [](QProcess& p) { tw::test::limitChildFileSize(p, 48 * 1024); });
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.pdf")});
        QCOMPARE(run.exitCode, 1);
        // "File too large" is the system's text for a write beyond the limit; finding ZQ_PDF
        // beside it ties the error to the report and not to the PNG.
        QVERIFY2(run.stderrText.contains("ZQ_PDF") && run.stderrText.contains("File too large"), run.stderrText.constData());
    }

    void unwritablePdfEndsWithOne()
    {
        // None of these folders is created, so the report has nowhere to go, while the path of the
        // PNG is fine.
        const QString pdf = _home.filePath(QStringLiteral("no/such/folder/report.pdf"));
        const QString png = _home.filePath(QStringLiteral("unused.png"));
        QCOMPARE(tw::test::runApp(_home, {"ZQ_PAGE=report", "ZQ_SNAPSHOT=" + png, "ZQ_WAIT=4", "ZQ_DIR=" + _outDir, "ZQ_CAT=calls",
                                "ZQ_PDF=" + pdf}, 120000),
                 1);
    }
};

QTEST_GUILESS_MAIN(TestReportPdfSnapshot)
#include "tst_report_pdf.moc"
