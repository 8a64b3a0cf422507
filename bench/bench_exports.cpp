// bench_exports [--rows N,N,...] [--calls N] [--csv N]
// Times the report PDF of one conversation of N messages (default 10,000, 50,000 and 100,000), of
// a call list (default 10,000 rows) and the CSV of N rows (default 1,000,000), each written to a
// file, with the peak resident memory each one adds and the machine's load average. The PDFs are
// drawn on the report worker as the explorer draws them, the rows made as they are written.
// Records are generated in memory; one message in 500 is a long one of several hundred words.

#include "BenchRun.h"
#include "bench_load.h"
#include "exports/CsvWriter.h"
#include "exports/PdfFontTheme.h"
#include "exports/ReportPdf.h"
#include "exports/SerialWorker.h"
#include "l10n/Catalog.h"
#include "records/RecordWords.h"
#include "support/ProcessMemory.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>

using namespace tw;

namespace {

// The list mixes plain words with accents, the euro sign and a star, so the exports meet
// characters outside ASCII and outside Latin-1.
const char* kWords[] = {"salut", "demain", "gare", "café", "train", "merci", "photo", "soir", "week-end", "réunion",
                        "anniversaire", "Lyon", "Paris", "dîner", "film", "vacances", "colis", "bonjour", "retard",
                        "plage", "musée", "concert", "appartement", "voiture", "€", "★", "ok", "on", "se", "voit"};

// Draws each word from the caller's generator and advances it, so the text depends on everything
// drawn before; a count of 0 gives an empty string.
QString sentence(std::mt19937& rng, int words)
{
    std::uniform_int_distribution<int> word(0, int(std::size(kWords)) - 1);
    QString s;
    for (int w = 0; w < words; ++w) {
        if (w)
            s += QLatin1Char(' ');
        s += QString::fromUtf8(kWords[word(rng)]);
    }
    return s;
}

// Makes n messages of one contact from a fixed seed, so every run exports the same texts. The date
// parts each wrap on their own, which keeps them valid but not in order: record 11 is 12 December
// and record 12 is 13 January. Days stop at 28 so that February works.
BackupResult messages(qint64 n)
{
    BackupResult r;
    // Reserving the full size avoids repeated growth of the vector, which for a million records
    // would move them many times.
    r.sms.reserve(size_t(n));
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> len(2, 30);
    for (qint64 i = 0; i < n; ++i) {
        SmsRecord m;
        m.datetime = QStringLiteral("2024-%1-%2 %3:%4:00")
                         .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                         .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                         .arg(i % 24, 2, 10, QLatin1Char('0'))
                         .arg(i % 60, 2, 10, QLatin1Char('0'));
        m.direction = i % 2 ? MessageDirection::Sent : MessageDirection::Received;
        m.contact = m.handle = QStringLiteral("+33612345678");
        m.name = QStringLiteral("Élise Martin");
        // Records 0, 500, 1000 and so on get 600 words, the others 2 to 30; 10,000 messages
        // therefore hold 20 long ones.
        m.text = sentence(rng, i % 500 == 0 ? 600 : len(rng));
        r.sms.push_back(std::move(m));
    }
    return r;
}

// Makes n calls that cycle through missed, outgoing and incoming. Every fourth one, starting with
// the first, carries a name and the rest have none, so both forms of a row are drawn. The numbers
// repeat after 100,000 calls.
BackupResult calls(qint64 n)
{
    BackupResult r;
    for (qint64 i = 0; i < n; ++i)
        r.calls.push_back({QStringLiteral("2024-05-%1 08:%2:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')),
                           i % 3 == 0 ? CallDirection::Missed : i % 3 == 1 ? CallDirection::Outgoing : CallDirection::Incoming,
                           QStringLiteral("+4915%1").arg(i % 100000, 8, 10, QLatin1Char('0')), QString::number(i % 900),
                           i % 4 ? std::optional<QString>() : std::optional<QString>(QStringLiteral("Jonas Weber"))});
    return r;
}

// Selects the records 0 to n - 1 by index. The backup may hold more than n, which lets one set of
// messages serve every row count, but it must not hold fewer.
exports::ExportSelection everything(Category c, qint64 n)
{
    exports::ExportSelection s{c, {}};
    for (qint32 i = 0; i < n; ++i)
        s.records.push_back(i);
    return s;
}

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Processor time of this process, which a loaded machine does not inflate as it does the wall time.
double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// Asks the pdfinfo tool and reads the number after "Pages:". It gives -1 when that line is absent,
// for example because the tool is not installed; the wait ends after 60 seconds.
int pages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Exports the first n records to path and prints one line of figures. The clocks are stopped
// before pages() starts its process, so counting the pages adds nothing to the times. A failed
// write prints its error and the figures still follow.
void pdfFigure(const char* what, const std::shared_ptr<const BackupResult>& r, Category c, qint64 n, const QString& path)
{
    test::resetPeakMemory();
    const qint64 before = test::statusKb("VmRSS:");
    // Read before the work starts, so the processing of this export does not raise the load shown
    // beside it.
    const double load = bench::loadAverage();
    QElapsedTimer t;
    t.start();
    // This clock adds up all threads of the process, so drawing done on the worker is counted
    // although it is read on the calling thread.
    const double cpu = cpuSeconds();
    const exports::ExportRows rows = exports::exportRows(r, everything(c, n));
    QString error;
    bool written = false;
    // The lambda holds references to locals of this function, so the call must not return before
    // it has run; written and error are read straight afterwards. Loading the fonts happens inside
    // and is part of the time.
    exports::SerialWorker::reports().runAndWait([&] {
        const auto theme = exports::PdfFontTheme::load();
        written = exports::writeReportPdfFile(path, QStringLiteral("Bench — %1 entries").arg(n), rows, theme.get(), &error);
    });
    if (!written)
        std::printf("  failed: %s\n", qPrintable(error));
    const double total = seconds(t);
    const double used = cpuSeconds() - cpu;
    const qint64 peak = test::statusKb("VmHWM:");
    std::printf("%-18s %7lld rows  %6.2f s wall  %6.2f s cpu  %5.1f µs/row cpu  %5d pages  %5.1f MB  +%4lld MB peak  load %.1f\n",
                what, qint64(n), total, used, used * 1e6 / double(n), pages(path),
                double(QFileInfo(path).size()) / 1e6, (peak - before) / 1024, load);
    std::fflush(stdout);
}

}

// Runs the PDFs for each row count, then the call list, then the CSV. The records of each figure
// are built before its baseline is read, so they do not count as added memory.
int main(int argc, char** argv)
{
    using tw::bench::Value;
    tw::bench::checkArguments(argc, argv, "usage: bench_exports [--rows N,N...] [--calls N] [--csv N]\n  PDF rows (10000,50000,100000), call rows (10000), CSV rows (1000000); 0 leaves a figure out\n",
                              {{"--rows", Value::WholeList}, {"--calls", Value::Whole}, {"--csv", Value::Whole}});
    const tw::bench::RunFolder runFolder("bench_exports");
    QGuiApplication app(argc, argv);
    l10n::setTr(l10n::lookupAppLocalizations(QLocale(QStringLiteral("en"))));
    QList<qint64> rowCounts{10000, 50000, 100000};
    qint64 callCount = 10000, csvCount = 1000000;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rows")) {
            // A given list replaces the three default counts instead of adding to them: "--rows
            // 500,2000" gives two figures.
            rowCounts.clear();
            for (const QString& n : args[i + 1].split(QLatin1Char(',')))
                rowCounts << n.toLongLong();
        } else if (args[i] == QLatin1String("--calls")) {
            callCount = args[i + 1].toLongLong();
        } else if (args[i] == QLatin1String("--csv")) {
            csvCount = args[i + 1].toLongLong();
        }
    }
    QTemporaryDir dir;
    // The messages are made once, for the largest count, and each smaller PDF takes the first n of
    // them; with the defaults 100,000 are made and the first 10,000 serve the first figure.
    qint64 most = 0;
    for (qint64 n : rowCounts)
        most = std::max(most, n);
    const auto convo = std::make_shared<const BackupResult>(messages(most));
    for (qint64 n : rowCounts)
        pdfFigure("PDF, conversation", convo, Category::Sms, n, dir.filePath(QStringLiteral("c%1.pdf").arg(n)));
    // Each block frees its records at its end, so the calls are gone before the messages for the
    // CSV are made.
    if (callCount > 0) {
        const auto list = std::make_shared<const BackupResult>(calls(callCount));
        pdfFigure("PDF, calls", list, Category::Calls, callCount, dir.filePath(QStringLiteral("calls.pdf")));
    }
    if (csvCount > 0) {
        const auto big = std::make_shared<const BackupResult>(messages(csvCount));
        test::resetPeakMemory();
        const qint64 before = test::statusKb("VmRSS:");
        const double load = bench::loadAverage();
        QElapsedTimer t;
        t.start();
        const double cpu = cpuSeconds();
        const QString path = dir.filePath(QStringLiteral("big.csv"));
        QString error;
        // Written on this thread, not on the report worker as the PDFs are. Building the rows is
        // inside the time here too.
        if (!exports::writeCsvFile(path, exports::exportRows(big, everything(Category::Sms, csvCount)), &error))
            std::printf("  failed: %s\n", qPrintable(error));
        const double total = seconds(t);
        std::printf("%-18s %7lld rows  %6.2f s wall  %6.2f s cpu  %5.1f MB  +%4lld MB peak  load %.1f\n", "CSV, conversation",
                    csvCount, total, cpuSeconds() - cpu, double(QFileInfo(path).size()) / 1e6,
                    (test::statusKb("VmHWM:") - before) / 1024, load);
    }
    return 0;
}
