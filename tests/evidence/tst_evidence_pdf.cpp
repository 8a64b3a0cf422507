/*
 * Writes evidence PDFs from sample messages and checks them by reading the finished file back.
 * Each test builds an EvidenceState, calls excerpt() and then acceptItems(), and hands the kept
 * items with one optional capture apiece to evidenceDocument(). writeEvidencePdf() turns that into
 * a file and fills an EvidenceLayout, which is compared with the text, images and positions found
 * in the PDF. The checks rest on one page order: cover, index, one page per item, notes.
 */
#include "evidence/EvidencePdf.h"
#include "evidence/EvidenceState.h"
#include "exports/PdfFontTheme.h"
#include "l10n/Catalog.h"
#include "support/EvidenceFixtures.h"
#include "support/PdfProbe.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace tw;
using namespace tw::evidence;

namespace {

// The index check finds its rows by the dd/MM/yyyy shape of the first format, 01/03/2024 for
// instance, so a change here needs the same change in that pattern.
const EvidenceDates kDates{[](const QDateTime& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); },
                           [](const QDateTime& d) { return d.toString(QStringLiteral("d MMMM yyyy")); },
                           [](const QDateTime& d) { return d.toString(QStringLiteral("HH:mm")); }};

// Collapses each run of whitespace, line breaks included, to one space, so that a phrase wrapped
// in the extracted text can still be found with contains().
QString flat(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

}

class EvidencePdfTest : public QObject {
    Q_OBJECT
private:
    // Shared by the tests and deleted with the object, so each PDF needs its own file name; the
    // data-driven test uses both count and text length, since 32 items occur with two lengths.
    QTemporaryDir _dir;

private slots:
    void pagesPointAtTheirScreenshots_data();
    void pagesPointAtTheirScreenshots();
    void longNoteIsSplitAcrossPages();
    void screenshotIsCentredInItsArea();
    void emojiAndRightToLeftNamesAreAsWritten();
};

// QtTest calls pagesPointAtTheirScreenshots() once per row. The counts 32 and 33 sit on either
// side of the page break for short rows; 32 comes back with long texts because the break must
// follow the height of the rows, not their number.
void EvidencePdfTest::pagesPointAtTheirScreenshots_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("textLength");
    QTest::addColumn<int>("indexPages");
    QTest::newRow("one item") << 1 << 20 << 1;
    QTest::newRow("32 short rows on one page") << 32 << 20 << 1;
    QTest::newRow("33 short rows") << 33 << 20 << 2;
    // Excerpts of 70 characters wrap to two lines: 32 such rows are taller than a page.
    QTest::newRow("32 tall rows, measured") << 32 << 200 << 2;
    QTest::newRow("40 tall rows") << 40 << 200 << 2;
}

// Follows each item from its index row to its page. Item n stands on page indexPages + n + 1,
// after the cover and the index. For 33 short rows there are two index pages, so item 1 is on page
// 4, item 33 on page 36, and the notes start on page 37.
void EvidencePdfTest::pagesPointAtTheirScreenshots()
{
    QFETCH(int, count);
    QFETCH(int, textLength);
    QFETCH(int, indexPages);
    test::EvidenceRows rows;
    std::vector<EvidenceSource> sources{{"sms", "c1", "Marie Dupont", {}}};
    for (int i = 0; i < count; ++i) {
        const QString words = QStringLiteral("mot%1 ").arg(i).repeated(textLength / 5 + 1).left(textLength);
        sources[0].messages.push_back(rows.addSms(QStringLiteral("2024-03-%1 10:%2:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                                      .arg(i % 60, 2, 10, QLatin1Char('0')),
                                                  QStringLiteral("M%1 ").arg(i + 1) + words, i % 3 == 0));
    }
    EvidenceState state(std::move(sources), {"sms|c1"});
    state.excerpt();
    std::vector<assistant::EvidenceItem> items;
    for (int n = 1; n <= count; ++n) {
        assistant::EvidenceItem item;
        item.id = n;
        item.theme = QStringLiteral("Thème %1").arg(n % 9);
        item.why = QStringLiteral("Raison %1").arg(n);
        items.push_back(item);
    }
    state.acceptItems(items);
    const auto kept = state.keptItems();
    std::vector<std::optional<QByteArray>> captures;
    // Captures go by position: entry n - 1 belongs to item n, so an item without one needs an
    // empty entry, or the later captures would move up by one.
    for (int n = 1; n <= count; ++n)
        captures.push_back(n == 2 ? std::nullopt : std::optional<QByteArray>(test::numberedPng(n, 400, 700)));
    const auto t = l10n::lookupAppLocalizations(QLocale(QLocale::English));
    const EvidenceDocument doc = evidenceDocument(state, kept, std::move(captures), t.evidenceMe());
    const QString path = _dir.filePath(QStringLiteral("evidence-%1-%2.pdf").arg(count).arg(textLength));
    const auto fonts = exports::PdfFontTheme::load();
    QString error;
    EvidenceLayout layout;
    QVERIFY2(writeEvidencePdf(path, doc, t, kDates, fonts.get(), &error, &layout), qPrintable(error));
    QCOMPARE(layout.indexPages, indexPages);
    QCOMPARE(test::pdfPageCount(path), layout.pageCount);
    const QString info = test::runTool("pdfinfo", {path});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Message record\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));

    // Every row of the index names the page whose heading and footer carry its number.
    QMap<int, int> pointed;
    for (int k = 1; k <= indexPages; ++k) {
        const QString text = test::pdfPageText(path, k + 1);
        QVERIFY(text.contains(k == 1 ? QStringLiteral("Index") : QStringLiteral("Index (continued)")));
        QVERIFY(flat(text).contains(QStringLiteral("Page %1").arg(k + 1)));
        // A row is an item number, a date and, last on the line, a page number. MultilineOption
        // makes ^ and $ match at each line; the second line of a wrapped excerpt has no number and
        // date in front and so is passed over.
        static const QRegularExpression row(QStringLiteral("^\\s*(\\d+)\\s+\\d\\d/\\d\\d/\\d{4}.*\\s(\\d+)\\s*$"),
                                            QRegularExpression::MultilineOption);
        for (auto it = row.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            pointed.insert(m.captured(1).toInt(), m.captured(2).toInt());
        }
    }
    QCOMPARE(pointed.size(), count);
    for (int n = 1; n <= count; ++n) {
        QCOMPARE(pointed.value(n), indexPages + n + 1);
        const QString shot = flat(test::pdfPageText(path, indexPages + n + 1));
        // The space after the number keeps "No. 1 " from matching "No. 10".
        QVERIFY2(shot.contains(QStringLiteral("No. %1 ").arg(n)) && shot.contains(QStringLiteral("Page %1").arg(indexPages + n + 1)),
                 qPrintable(shot));
    }
    // One image per screenshot page, none on the page without a capture.
    QList<int> expected;
    for (int n = 1; n <= count; ++n)
        if (n != 2)
            expected << indexPages + n + 1;
    QCOMPARE(test::pdfImagePages(path), expected);
    // The notes follow, with every item's page.
    const QString notes = flat(test::pdfPageText(path, indexPages + count + 2));
    QVERIFY(notes.contains(QStringLiteral("Explanatory notes")));
    QVERIFY(notes.contains(QStringLiteral("Raison 1 %1").arg(indexPages + 2)));
}

// A why too long for one page must flow on to further pages. With one index page and one item the
// notes start on page 4, so more than 5 pages in all means that they fill at least three.
void EvidencePdfTest::longNoteIsSplitAcrossPages()
{
    test::EvidenceRows rows;
    std::vector<EvidenceSource> sources{{"whatsapp", "w1", "Paul", {}}};
    sources[0].messages = {rows.addWhatsapp("2024-01-01 08:00:00", "bonjour")};
    EvidenceState state(std::move(sources), {"whatsapp|w1"});
    state.excerpt();
    assistant::EvidenceItem item;
    item.id = 1;
    item.why = QStringLiteral("longue explication ").repeated(1100);  // about 20,000 characters
    state.acceptItems({item});
    const auto t = l10n::lookupAppLocalizations(QLocale(QLocale::English));
    const EvidenceDocument doc = evidenceDocument(state, state.keptItems(), {std::nullopt}, t.evidenceMe());
    const QString path = _dir.filePath(QStringLiteral("long-note.pdf"));
    QString error;
    EvidenceLayout layout;
    // No font theme is passed: a null pointer must still give a finished file.
    QVERIFY2(writeEvidencePdf(path, doc, t, kDates, nullptr, &error, &layout), qPrintable(error));
    // Cover, index, screenshot, then the notes over several pages, each with its header and footer.
    QVERIFY(layout.pageCount > 5);
    QCOMPARE(test::pdfPageCount(path), layout.pageCount);
    for (int page = 4; page <= layout.pageCount; ++page) {
        const QString text = flat(test::pdfPageText(path, page));
        QVERIFY(text.contains(QStringLiteral("Context and explanation Page ")));
        QVERIFY2(text.contains(QStringLiteral("Explanatory notes – remove before handing over the")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Page %1").arg(page)));
    }
    QVERIFY(test::pdfImagePages(path).isEmpty());
}

// A wide capture, scaled to the page's width, stands in the middle of the height left for it.
void EvidencePdfTest::screenshotIsCentredInItsArea()
{
    test::EvidenceRows rows;
    std::vector<EvidenceSource> sources{{"sms", "c1", "Paul", {}}};
    sources[0].messages = {rows.addSms("2024-01-01 08:00:00", "bonjour")};
    EvidenceState state(std::move(sources), {"sms|c1"});
    state.excerpt();
    assistant::EvidenceItem item;
    item.id = 1;
    state.acceptItems({item});
    QImage black(1000, 200, QImage::Format_RGB32);
    black.fill(Qt::black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    black.save(&buffer, "PNG");
    const auto t = l10n::lookupAppLocalizations(QLocale(QLocale::English));
    const EvidenceDocument doc = evidenceDocument(state, state.keptItems(), {png}, t.evidenceMe());
    const QString path = _dir.filePath(QStringLiteral("centred.pdf"));
    QString error;
    EvidenceLayout layout;
    QVERIFY2(writeEvidencePdf(path, doc, t, kDates, nullptr, &error, &layout), qPrintable(error));
    const int page = layout.indexPages + 2;
    const QString prefix = _dir.filePath(QStringLiteral("centred"));
    // At 36 dots per inch one pixel is two points, so an A4 page comes out about 421 pixels high.
    // -singlefile keeps the page number out of the output name, so the image can be loaded as
    // prefix plus .png.
    test::runTool("pdftoppm", {"-f", QString::number(page), "-l", QString::number(page), "-r", "36", "-singlefile",
                               "-png", path, prefix});
    const QImage shot(prefix + QStringLiteral(".png"));
    QVERIFY(!shot.isNull());
    // The rows where the middle of the page is black.
    int first = -1;
    int last = -1;
    for (int y = 0; y < shot.height(); ++y)
        if (qGray(shot.pixel(shot.width() / 2, y)) < 60) {
            first = first < 0 ? y : first;
            last = y;
        }
    QVERIFY(first >= 0);
    // The middle of the black band as a share of the page height: rows 180 to 240 of 421 give 210
    // / 421, about 0.5. The range isn't even around 0.5 because the image is centred in the space
    // left for it, not on the whole page.
    const double centre = (first + last) / 2.0 / shot.height();
    QVERIFY2(centre > 0.45 && centre < 0.58, qPrintable(QString::number(centre)));
}

// The evidence file draws today's emoji where it keeps them (titles, themes; the excerpts and the
// whys are cleaned of them) and copies them out, and a why that starts with an Arabic name still
// reads as the sentence of the interface's language it is.
void EvidencePdfTest::emojiAndRightToLeftNamesAreAsWritten()
{
    test::EvidenceRows rows;
    std::vector<EvidenceSource> sources{{"sms", "c1", QString::fromUtf8("محمد العلي 🥰"), {}}};
    sources[0].messages.push_back(rows.addSms(QStringLiteral("2024-08-20 17:01:00"), QString::fromUtf8("À tout à l'heure 🥰"), false));
    EvidenceState state(std::move(sources), {"sms|c1"});
    state.excerpt();
    assistant::EvidenceItem item;
    item.id = 1;
    item.theme = QString::fromUtf8("Voyage 🧳");
    item.why = QString::fromUtf8("محمد confirms the meeting at the gate 🫶");
    state.acceptItems({item});
    const auto t = l10n::lookupAppLocalizations(QLocale(QLocale::English));
    const EvidenceDocument doc = evidenceDocument(state, state.keptItems(), {std::nullopt}, t.evidenceMe());
    const QString path = _dir.filePath(QStringLiteral("evidence-scripts.pdf"));
    const auto fonts = exports::PdfFontTheme::load();
    // A missing theme has to stop this test, because writeEvidencePdf() also takes null and would
    // go on without these fonts.
    QVERIFY(fonts);
    QString error;
    EvidenceLayout layout;
    QVERIFY2(writeEvidencePdf(path, doc, t, kDates, fonts.get(), &error, &layout), qPrintable(error));
    QString all;
    for (int p = 1; p <= layout.pageCount; ++p)
        all += test::pdfPageText(path, p);
    for (const char* e : {"🥰", "🧳"})
        QVERIFY2(all.contains(QString::fromUtf8(e)), qPrintable(QString::fromUtf8(e) + QStringLiteral(" in ") + all));
    QVERIFY(!all.contains(QChar(0xFFFD)));
    // The why left to right: its Arabic name at the left, the sentence after it.
    const QString xml = test::runTool("pdftotext", {"-f", QString::number(layout.pageCount), "-l",
                                                    QString::number(layout.pageCount), "-bbox", path, "-"});
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\"[^>]*>([^<]*)</word>"));
    // Both starting values make the checks fail if a word isn't found: confirms stays negative,
    // and name stays far to the right of anything on the page.
    qreal confirms = -1, name = 1e9;
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Form KC turns Arabic presentation forms into plain letters and a ligature such as ﬁ into
        // f and i; without it "confirms" could come out of the PDF unequal to the plain word.
        const QString text = m.captured(2).normalized(QString::NormalizationForm_KC);
        if (text == u"confirms")
            confirms = m.captured(1).toDouble();
        else if (text.contains(QRegularExpression(QStringLiteral("\\p{Arabic}"))) && confirms < 0)
            name = std::min(name, m.captured(1).toDouble());
    }
    QVERIFY(confirms >= 0);
    QVERIFY2(name < confirms, qPrintable(QStringLiteral("%1 %2").arg(name).arg(confirms)));
}

QTEST_MAIN(EvidencePdfTest)
#include "tst_evidence_pdf.moc"
