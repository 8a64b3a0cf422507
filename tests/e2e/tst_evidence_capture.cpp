/*
 * Drives the application's evidence feature from outside, with a local HTTP double in place of the
 * server, in three modes: a full analysis, a ready-made selection, and a setup that is not run.
 * The evidence backup is written once and shared, while each test has its own double, so request
 * counts start at zero. The tests check what was sent, then the item list, the PDF and the window
 * capture left in the temporary home.
 */
#include "support/AppRun.h"
#include "support/EvidenceBackup.h"
#include "support/HttpDouble.h"
#include "support/PdfProbe.h"

#include "net/JsonText.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace tw;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Text taken from a PDF can break anywhere between words; folding each run of whitespace into one
// space lets phrases be searched whole.
QString flat(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

// Counts by path, so requests to other addresses of the double do not disturb the result.
int evidenceRequests(const test::HttpDouble& server)
{
    int n = 0;
    for (const test::HttpRequest& r : server.requests())
        n += r.path == "/api/ai/evidence";
    return n;
}

}

class TestEvidenceCapture : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _home;
    QString _outDir;

    // The name keeps the window captures of the tests apart, as they share one home. The server
    // base points the application at the double.
    QStringList baseVariables(const QString& name, const test::HttpDouble& server) const
    {
        return {QStringLiteral("ZQ_PAGE=report"), QStringLiteral("ZQ_DIR=") + _outDir,
                QStringLiteral("ZQ_SNAPSHOT=") + _home.filePath(name + QStringLiteral(".png")), QStringLiteral("ZQ_WAIT=4"),
                QStringLiteral("ZQ_SIZE=1280x800"), QStringLiteral("ZQ_LANG=en"), QStringLiteral("ZQ_CONVO=Zoé"),
                QStringLiteral("TALLYWICK_SERVER_BASE=") + server.baseUrl()};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(_home.isValid());
        _outDir = _home.filePath(QStringLiteral("Backups"));
        test::writeEvidenceBackup(_outDir, 3);
    }

    void analysisWritesTheListAndThePdf()
    {
        test::HttpDouble server;
        const QString list = _home.filePath(QStringLiteral("items.json"));
        const QString pdf = _home.filePath(QStringLiteral("evidence.pdf"));
        QStringList env = baseVariables(QStringLiteral("run"), server);
        // The theme list mixes a repeat, an out-of-place number and a non-number: from 2, 9, x and
        // 2 a single theme must reach the request.
        env << QStringLiteral("ZQ_EVIDENCE=Relevez les menaces de Zoé Lefèvre") << QStringLiteral("ZQ_EVIDENCE_THEMES=2,9,x,2")
            << QStringLiteral("ZQ_EVIDENCE_LIST=") + list << QStringLiteral("ZQ_EVIDENCE_PDF=") + pdf;
        const test::AppRun run = test::runApplication(_home, env, 120000);
        QVERIFY2(run.finished, "the evidence run did not end");
        QVERIFY2(run.exitCode == 0, run.stderrText.constData());

        // One request, well formed and masked, with the threats theme once.
        QCOMPARE(evidenceRequests(server), 1);
        QVERIFY2(server.violations().isEmpty(), qPrintable(server.violations().join('\n')));
        const test::HttpRequest* request = nullptr;
        for (const test::HttpRequest& r : server.requests())
            if (r.path == "/api/ai/evidence")
                request = &r;
        // The request pointer is set here, since the count above was exactly 1.
        const auto body = json::parse(request->body);
        QVERIFY(body);
        QCOMPARE(QByteArray::fromStdString((*body)["themes"].dump()), QByteArray(R"(["Threats"])"));
        // The typed instruction itself names Zoé Lefèvre, so the mask must cover it as well as the
        // messages. The surname is looked for with and without its accent.
        for (const char* secret : {"Zoé", "Lefèvre", "Lefevre", "12345678"})
            QVERIFY2(!request->body.contains(secret), secret);

        // The double's repeated and unknown items are gone; the rest in message order, all kept.
        const auto items = json::parse(readAll(list));
        QVERIFY(items && items->is_array());
        QCOMPARE(items->size(), size_t(3));
        for (size_t i = 0; i < 3; ++i) {
            const auto& item = (*items)[i];
            QStringList keys;
            for (auto it = item.begin(); it != item.end(); ++it)
                keys << QString::fromStdString(it.key());
            // The keys are compared in file order, which is not alphabetical, so reordering the
            // fields in the output breaks this.
            QCOMPARE(keys, (QStringList{"keep", "force", "date", "source", "conversation", "author", "text", "theme", "why"}));
            QCOMPARE(item["keep"].get<bool>(), true);
            QCOMPARE(item["source"].get<std::string>(), std::string("SMS"));
            QCOMPARE(QString::fromStdString(item["conversation"].get<std::string>()), QStringLiteral("Zoé Lefèvre"));
            // The index starts at 0 and the messages at 1. The blank after the number keeps
            // "PREUVE 1" from matching "PREUVE 10".
            QVERIFY(QString::fromStdString(item["text"].get<std::string>()).startsWith(QStringLiteral("PREUVE %1 ").arg(i + 1)));
            // The request carried no real name, yet the list the user reads must show it in full.
            QCOMPARE(QString::fromStdString(item["why"].get<std::string>()), QStringLiteral("Zoé Lefèvre a écrit ceci"));
        }
        QVERIFY(readAll(list).startsWith("[\n  {\n    \"keep\": true,"));

        // Cover, one index page, three screenshots, the notes.
        QCOMPARE(test::pdfPageCount(pdf), 6);
        const QString index = flat(test::pdfPageText(pdf, 2));
        // PDF pages count from 1, with the cover on 1 and the index on 2, so item n stands on page
        // n + 2: item 3 is on page 5.
        for (int n = 1; n <= 3; ++n) {
            QVERIFY(index.contains(QStringLiteral("PREUVE %1 ").arg(n)));
            QVERIFY(flat(test::pdfPageText(pdf, n + 2)).contains(QStringLiteral("No. %1 ").arg(n)));
        }
        QCOMPARE(test::pdfImagePages(pdf), (QList<int>{3, 4, 5}));
        QVERIFY(flat(test::pdfPageText(pdf, 6)).contains(QStringLiteral("Explanatory notes")));
        // The pattern names dot files, which a listing leaves out unless Hidden is given.
        QVERIFY(!QDir(_home.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden).size());
        QVERIFY(!QImage(_home.filePath(QStringLiteral("run.png"))).isNull());
    }

    void selectionBuildsWithoutAsking()
    {
        test::HttpDouble server;
        const QString selection = _home.filePath(QStringLiteral("selection.json"));
        const QString pdf = _home.filePath(QStringLiteral("selection.pdf"));
        QFile f(selection);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // PREUVE 2 was sent at 15:00:20 UTC, PREUVE 3 at 22:00:20 UTC (23:00 in Paris).
        f.write(R"([
  {"at": "2024-03-01T15:00:00Z", "cat": "sms", "match": "preuve  2 :", "theme": "Menace", "why": "Refus de visite"},
  {"at": "2024-03-01 16:00", "cat": "whatsapp", "match": "preuve 2"},
  {"at": "2024-03-01 23:00:59", "cat": "sms", "match": "PREUVE 3 :", "keep": false}
])");
        // Closing flushes the buffered text, so the application finds the complete selection when
        // it starts.
        f.close();
        QStringList env = baseVariables(QStringLiteral("selection"), server);
        env << QStringLiteral("ZQ_EVIDENCE=x") << QStringLiteral("ZQ_EVIDENCE_SELECT=") + selection
            << QStringLiteral("ZQ_EVIDENCE_PDF=") + pdf;
        const test::AppRun run = test::runApplication(_home, env, 120000);
        QVERIFY2(run.finished, "the selection run did not end");
        QVERIFY2(run.exitCode == 0, run.stderrText.constData());
        QCOMPARE(evidenceRequests(server), 0);
        // The first and third entries match although their seconds, case and spacing differ:
        // 15:00:00Z finds the message of 15:00:20. The second means the same minute, 16:00 in
        // Paris being 15:00 UTC, and the same text, but its category is not the message's, so it
        // is reported back. An entry with keep false still counts as found, hence 2.
        QCOMPARE(readAll(selection + QStringLiteral(".bilan.json")),
                 QByteArray("{\n  \"trouves\": 2,\n  \"introuvables\": [\n    {\n      \"at\": \"2024-03-01 16:00\",\n"
                            "      \"cat\": \"whatsapp\",\n      \"match\": \"preuve 2\"\n    }\n  ]\n}"));
        // Only the kept one: cover, index, its screenshot, the notes.
        QCOMPARE(test::pdfPageCount(pdf), 4);
        const QString index = flat(test::pdfPageText(pdf, 2));
        QVERIFY(index.contains(QStringLiteral("Menace")));
        QVERIFY(index.contains(QStringLiteral("PREUVE 2 ")));
        QVERIFY(!index.contains(QStringLiteral("PREUVE 3")));
        QCOMPARE(test::pdfImagePages(pdf), QList<int>{3});
        QVERIFY(flat(test::pdfPageText(pdf, 4)).contains(QStringLiteral("Refus de visite")));
    }

    void noRunSendsNothing()
    {
        test::HttpDouble server;
        QStringList env = baseVariables(QStringLiteral("setup"), server);
        // With ZQ_EVIDENCE_RUN=0 the instruction is filled in but not run: the window is still
        // captured, and no evidence request may go out.
        env << QStringLiteral("ZQ_EVIDENCE=Relevez les menaces") << QStringLiteral("ZQ_EVIDENCE_RUN=0");
        const test::AppRun run = test::runApplication(_home, env, 60000);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(evidenceRequests(server), 0);
        QVERIFY(!QImage(_home.filePath(QStringLiteral("setup.png"))).isNull());
    }
};

QTEST_MAIN(TestEvidenceCapture)
#include "tst_evidence_capture.moc"
