// bench_evidence [--items N] [--width W --height H] [--out PATH]
// Times the evidence PDF of N kept messages (default 200), each with its screenshot (a generated
// PNG of W × H pixels, default 1280 × 2400, as a thread capture at pixel ratio 2 gives), written to
// a file, and the peak resident memory the build adds beyond the captures held in memory.

#include "BenchRun.h"
#include "evidence/EvidencePdf.h"
#include "evidence/EvidenceState.h"
#include "exports/PdfFontTheme.h"
#include "l10n/Catalog.h"
#include "support/EvidenceFixtures.h"
#include "support/ProcessMemory.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace tw;

// Builds one conversation, turns each of its messages into an evidence item with a generated
// capture, and then times a single writeEvidencePdf call. Everything the writer needs is made
// before the baseline is read, so the figures cover layout and writing, not the fixtures.
int main(int argc, char** argv)
{
    using tw::bench::Value;
    // The options are listed twice, here with the kind of value each takes and below with their
    // defaults for QCommandLineParser; a new one has to go into both.
    tw::bench::checkArguments(argc, argv, "usage: bench_evidence [--items N] [--width W] [--height H] [--out PATH]\n  kept messages (200), screenshot size (1280 x 2400), PATH keeps the PDF\n",
                              {{"--items", Value::Whole}, {"--width", Value::Whole}, {"--height", Value::Whole}, {"--out", Value::Text}});
    // A named object, so it lives until main returns; an unnamed temporary would be destroyed at
    // the end of this line.
    const tw::bench::RunFolder runFolder("bench_evidence");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption itemsOption("items", "Kept messages.", "N", "200");
    const QCommandLineOption widthOption("width", "Screenshot width.", "W", "1280");
    const QCommandLineOption heightOption("height", "Screenshot height.", "H", "2400");
    const QCommandLineOption outOption("out", "Keep the PDF at this path.", "PATH");
    parser.addOptions({itemsOption, widthOption, heightOption, outOption});
    parser.process(app);
    const int n = parser.value(itemsOption).toInt();
    const int width = parser.value(widthOption).toInt();
    const int height = parser.value(heightOption).toInt();

    test::EvidenceRows rows;
    std::vector<evidence::EvidenceSource> sources{{"sms", "c1", "Marie Dupont", {}}};
    // Messages are 90 minutes apart, 16 to a day: message 17 falls on 2 January at 09:00. The
    // qint64 cast keeps the product from overflowing an int, which would happen from i = 397,683.
    for (int i = 0; i < n; ++i)
        sources[0].messages.push_back(rows.addSms(
            QDateTime(QDate(2024, 1, 1), QTime(9, 0)).addSecs(qint64(i) * 5400).toString("yyyy-MM-dd HH:mm:ss"),
            QStringLiteral("Message %1 : tu ne verras pas les enfants ce week-end, et je garde la voiture.").arg(i + 1),
            i % 4 == 0));
    // The selected key "sms|c1" joins the first two fields of the source above, so the two must
    // change together.
    evidence::EvidenceState state(std::move(sources), {"sms|c1"});
    state.excerpt();
    std::vector<assistant::EvidenceItem> items;
    // Ids run from 1 to n, and i % 6 spreads the items over six themes: item 6 goes to "Thème 0",
    // item 7 to "Thème 1".
    for (int i = 1; i <= n; ++i) {
        assistant::EvidenceItem item;
        item.id = i;
        item.theme = QStringLiteral("Thème %1").arg(i % 6);
        item.why = QStringLiteral("Refus de visite annoncé à l'avance, le %1e message de la série.").arg(i);
        items.push_back(item);
    }
    state.acceptItems(items);
    std::vector<std::optional<QByteArray>> captures;
    qint64 pngBytes = 0;
    // One capture for each item, in the order of the ids: captures[0] is the PNG numbered 1.
    for (int i = 1; i <= n; ++i) {
        captures.push_back(test::numberedPng(i, width, height));
        pngBytes += captures.back()->size();
    }
    const auto t = l10n::lookupAppLocalizations(QLocale(QLocale::English));
    const evidence::EvidenceDates dates{[](const QDateTime& d) { return d.toString("dd/MM/yyyy"); },
                                        [](const QDateTime& d) { return d.toString("d MMMM yyyy"); },
                                        [](const QDateTime& d) { return d.toString("HH:mm"); }};
    // The captures are moved into the call, so their total size had to be summed before this line.
    const evidence::EvidenceDocument doc = evidence::evidenceDocument(state, state.keptItems(), std::move(captures), "Me");

    QTemporaryDir dir;
    // Without --out the PDF goes to the temporary folder, which is deleted when dir goes out of
    // scope; its size must be read before that.
    const QString path = parser.isSet(outOption) ? parser.value(outOption) : dir.filePath("evidence.pdf");
    const auto fonts = exports::PdfFontTheme::load();
    // The fonts and the captures are already in memory here, so they belong to the baseline. The
    // peak is reset first, then the current size is read, and the difference at the end is what
    // the writer added.
    test::resetPeakMemory();
    const qint64 before = test::statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    QString error;
    evidence::EvidenceLayout layout;
    if (!evidence::writeEvidencePdf(path, doc, t, dates, fonts.get(), &error, &layout)) {
        std::fprintf(stderr, "bench_evidence: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 ms = timer.elapsed();
    const qint64 peak = test::statusKb("VmHWM:");
    std::printf("items %d, screenshots %dx%d (%.1f MB of PNG held)\n", n, width, height, double(pngBytes) / 1e6);
    std::printf("pdf: %d pages (%d index), %.1f MB, %lld ms, peak memory added %.1f MB\n", layout.pageCount,
                layout.indexPages, double(QFileInfo(path).size()) / 1e6, static_cast<long long>(ms),
                double(peak - before) / 1024.0);
    return 0;
}
