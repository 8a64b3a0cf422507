/*
 * Lays out the evidence PDF and writes it to disk. evidenceDocument() turns the kept items into
 * plain rows, renderEvidencePdf() paints them, and writeEvidencePdf() wraps that in a file that is
 * replaced at the end. The index prints the page of each screenshot, yet its own length shifts
 * those pages, so the index is first drawn into memory until its page count settles. Renderer then
 * draws the cover, index, screenshots and notes in that order, which the page arithmetic relies
 * on.
 */
#include "evidence/EvidencePdf.h"

#include "evidence/EvidenceText.h"
#include "exports/PageFlow.h"
#include "errors/Failure.h"
#include "exports/PdfFontTheme.h"
#include "exports/PdfGlyphLog.h"
#include "exports/PdfUpdate.h"
#include "exports/ReportPdf.h"
#include "platform/Log.h"
#include "platform/ReplacingFile.h"
#include "exports/TableRenderer.h"
#include "report/RecordDate.h"
#include "platform/HeapRetention.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPdfWriter>

#include <algorithm>

namespace tw::evidence {

namespace {

using exports::PageFlow;
using exports::PdfFontTheme;

// Limits the rows on an index page and also gives the first guess of the index length.
constexpr int kIndexRowsPerPage = 32;
const QColor kHeading(0x1F, 0x4E, 0x79);
const QColor kGrey(0x4B, 0x55, 0x63);
const QColor kRule(0xD1, 0xD5, 0xDB);
const QColor kHeaderFill(0xE5, 0xED, 0xF5);
const QColor kSentFill(0xE6, 0xF2, 0xE1);
const QColor kPalette[8] = {QColor(0xFE, 0xE2, 0xE2), QColor(0xFF, 0xED, 0xD5), QColor(0xE0, 0xE7, 0xFF),
                            QColor(0xFE, 0xF9, 0xC3), QColor(0xF3, 0xE8, 0xFF), QColor(0xCF, 0xFA, 0xFE),
                            QColor(0xFC, 0xE7, 0xF3), QColor(0xE5, 0xE7, 0xEB)};

void setEvidencePageLayout(QPagedPaintDevice& device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(42, 40, 42, 26),
                                     QPageLayout::Point));
}

void drawText(PageFlow& flow, const PdfFontTheme* theme, const QString& text, const QFont& font,
              const QColor& colour, qreal gap = 0)
{
    exports::drawParagraph(flow, exports::pdfText(theme, text), font, colour, gap, theme);
}

// Must use the same font size as drawFooter(), since this height is what prepareFlow() reserves
// for it.
qreal footerHeight(PageFlow& flow, const PdfFontTheme* theme)
{
    return QFontMetricsF(exports::pdfFont(theme, 7.5), flow.device()).height();
}

void drawFooter(PageFlow& flow, const PdfFontTheme* theme, const QString& left, const QString& right)
{
    QPainter& p = flow.painter();
    const QFont font = exports::pdfFont(theme, 7.5);
    const QFontMetricsF metrics(font, flow.device());
    const qreal h = metrics.height();
    const QRectF area(0, flow.pageHeight() - h, flow.width(), h);
    const QString page = exports::pdfText(theme, right);
    // The page label is measured first, and the left text is elided to what remains after a 12 pt
    // gap. A label wider than the line leaves a width of 0, not a negative one.
    const qreal pageWidth = metrics.horizontalAdvance(page);
    p.setFont(font);
    p.setPen(kGrey);
    p.drawText(area, Qt::AlignRight | Qt::AlignVCenter, page);
    const QString text = metrics.elidedText(exports::pdfText(theme, left), Qt::ElideRight,
                                            std::max(qreal(0), area.width() - pageWidth - flow.pt(12)));
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
}

// Holds references only, so the flow, document, texts and date formatters must outlive it. Its
// methods draw from the flow's current position, and every section but the cover opens its own
// page.
struct Renderer {
    PageFlow& flow;
    const EvidenceDocument& doc;
    const l10n::AppLocalizations& t;
    const EvidenceDates& dates;
    const PdfFontTheme* theme;
    int indexPages;  // P as the index pages number the screenshots

    QFont font(qreal size, bool bold = false) const { return exports::pdfFont(theme, size, bold); }
    // The cover is page 1 and the index follows, so with 2 index pages the first screenshot (i =
    // 0) is on page 4.
    int shotPage(size_t i) const { return indexPages + int(i) + 2; }
    void footer(int page) { drawFooter(flow, theme, t.evidencePdfFooter(), t.evidencePdfPage(page)); }
    void space(qreal points) { flow.advance(flow.pt(points)); }

    void cover()
    {
        space(90);
        drawText(flow, theme, t.evidencePdfTitle(), font(26, true), kHeading);
        space(10);
        drawText(flow, theme, t.evidencePdfWith(doc.titles), font(14), Qt::black);
        space(14);
        // The first and last dated rows give the period on the cover, which is the full span only
        // if the rows come in date order. The count includes undated rows; with no dated row at
        // all the whole line is left out.
        std::vector<QDateTime> dated;
        for (const EvidencePdfRow& r : doc.rows)
            if (r.date)
                dated.push_back(*r.date);
        if (!dated.empty())
            drawText(flow, theme,
                     t.evidencePdfCount(qint64(doc.rows.size()), dates.dayLong(dated.front()), dates.dayLong(dated.back())),
                     font(11), kGrey);
        space(4);
        // The formatter takes a date and time; noon exists even on a day when a clock change skips
        // midnight.
        drawText(flow, theme, t.evidencePdfMade(dates.dayShort(QDateTime(doc.today, QTime(12, 0)))), font(11), kGrey);
        space(16);
        flow.painter().setPen(QPen(kRule, flow.pt(1)));
        flow.painter().drawLine(QPointF(0, flow.y()), QPointF(flow.width(), flow.y()));
        space(10);
        drawText(flow, theme, t.evidencePdfNote(), font(10), Qt::black, 3);
        footer(1);
    }

    QStringList indexRow(size_t i) const
    {
        // The order of the cells must match the widths set in index() and the translated column
        // titles. A row without a date leaves both the day and the time blank.
        const EvidencePdfRow& r = doc.rows[i];
        return {QString::number(i + 1),
                r.date ? dates.dayShort(*r.date) : QString(),
                r.date ? dates.time(*r.date) : QString(),
                r.source,
                r.author,
                r.theme,
                r.excerpt,
                QString::number(shotPage(i))};
    }

    void index()
    {
        QHash<QString, QColor> colours;
        std::vector<QColor> themeColour(doc.rows.size());
        for (size_t i = 0; i < doc.rows.size(); ++i) {
            // Themes that differ only in case or outer blanks share a colour. A row with a blank
            // theme keeps an invalid colour and so falls back to the row's own fill.
            const QString key = doc.rows[i].theme.trimmed().toLower();
            if (key.isEmpty())
                continue;
            // Colours are dealt out in order of first appearance, and the ninth distinct theme
            // starts again at the first (8 % 8 = 0).
            if (!colours.contains(key))
                colours.insert(key, kPalette[colours.size() % 8]);
            themeColour[i] = colours.value(key);
        }
        flow.newPage();
        drawText(flow, theme, t.evidencePdfSummary(), font(14, true), kHeading);
        space(10);
        exports::TableStyle style{font(8), font(8, true)};
        style.padding = 4;
        style.paddingY = 3;
        style.widths = {24, 54, 32, 50, 62, 92, 0, 28};
        style.headerBackground = kHeaderFill;
        style.maxRowsPerPage = kIndexRowsPerPage;
        // Columns count from 0, so 5 is the theme. Its colour wins over the fill that marks a sent
        // message; the other cells of a sent row keep that fill.
        style.background = [&](qsizetype row, int column) {
            if (column == 5 && themeColour[size_t(row)].isValid())
                return themeColour[size_t(row)];
            return doc.rows[size_t(row)].sent ? kSentFill : QColor();
        };
        exports::TableRenderer table(flow, style, theme);
        // The footer goes on before the new page starts, because pageCount() is then still the
        // number of the page being closed.
        table.setPageBreak([this] {
            footer(flow.pageCount());
            flow.newPage();
            drawText(flow, theme, t.evidencePdfSummaryMore(), font(14, true), kHeading);
            space(10);
        });
        table.draw(t.evidencePdfColumns().split(QLatin1Char('|')), qsizetype(doc.rows.size()),
                   [this](qsizetype i) { return indexRow(size_t(i)); });
        // The page break handler closes only pages that another one follows, so the last page gets
        // its footer here.
        footer(flow.pageCount());
    }

    void screenshots()
    {
        // Every row takes a page, even when its capture is missing or cannot be decoded; otherwise
        // the page numbers from shotPage() would no longer fit.
        for (size_t i = 0; i < doc.rows.size(); ++i) {
            flow.newPage();
            drawText(flow, theme, t.evidencePdfNumber(qint64(i + 1)), font(11, true), kHeading);
            space(8);
            const QRectF area(0, flow.y(), flow.width(), std::max(qreal(0), flow.height() - flow.y()));
            if (const auto& png = doc.rows[i].png) {
                const QImage image = QImage::fromData(*png, "PNG");
                if (!image.isNull() && area.height() > 0) {
                    QSizeF size = image.size();
                    // Fits the image into the area less 2 pt, enlarging a small one too. That
                    // leaves at least 1 pt on each side for the frame, whose outer edge lies 0.875
                    // pt out (0.5 pt offset plus half the 0.75 pt line).
                    size.scale(area.size() - QSizeF(flow.pt(2), flow.pt(2)), Qt::KeepAspectRatio);
                    const QRectF target(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2,
                                        size.width(), size.height());
                    QPainter& p = flow.painter();
                    // Screenshots go in without lossy compression: they are evidence.
                    p.setRenderHint(QPainter::LosslessImageRendering);
                    p.drawImage(target, image);
                    p.setPen(QPen(kRule, flow.pt(0.75)));
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(target.adjusted(-flow.pt(0.5), -flow.pt(0.5), flow.pt(0.5), flow.pt(0.5)));
                }
            }
            footer(shotPage(i));
        }
    }

    void notes()
    {
        // The notes have their own footer text. Their page number comes from the flow, as the
        // length of the table is not known beforehand.
        auto notesFooter = [this] {
            drawFooter(flow, theme, t.evidencePdfNotesFooter(), t.evidencePdfPage(flow.pageCount()));
        };
        flow.newPage();
        drawText(flow, theme, t.evidencePdfNotesTitle(), font(14, true), kHeading);
        space(6);
        drawText(flow, theme, t.evidencePdfNotesIntro(), font(9.5), Qt::black, 2);
        space(10);
        exports::TableStyle style{font(8), font(8, true)};
        style.padding = 5;
        style.widths = {26, 90, 0, 30};
        style.headerAlignment = Qt::AlignLeft;
        style.headerBackground = kHeaderFill;
        style.interfaceColumns = {2};  // the why
        exports::TableRenderer table(flow, style, theme);
        table.setPageBreak([this, notesFooter] {
            notesFooter();
            flow.newPage();
        });
        table.draw(t.evidencePdfNotesColumns().split(QLatin1Char('|')), qsizetype(doc.rows.size()),
                   [this](qsizetype i) {
                       const EvidencePdfRow& r = doc.rows[size_t(i)];
                       // The number and page are the same as in the index, so a note can be
                       // matched to its line and screenshot.
                       return QStringList{QString::number(i + 1), r.theme, r.why, QString::number(shotPage(size_t(i)))};
                   });
        notesFooter();
    }
};

void prepareFlow(PageFlow& flow, const PdfFontTheme* theme)
{
    // Both the measuring flow and the real one must pass through here before drawing, or their
    // pages would break at different rows.
    flow.setFooterRoom(footerHeight(flow, theme) + flow.pt(6));
}

// The index pages the rows take when P is `guess` (P only changes the page column's texts).
int measureIndexPages(const EvidenceDocument& doc, const l10n::AppLocalizations& t, const EvidenceDates& dates,
                      const PdfFontTheme* theme, int guess)
{
    // Takes the trial PDF, which is thrown away; only its page count is used.
    QByteArray scratch;
    QBuffer buffer(&scratch);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    setEvidencePageLayout(writer);
    PageFlow flow(writer);
    // Returning the guess makes the caller's loop stop, as if the measurement had agreed.
    if (!flow.isActive())
        return guess;
    prepareFlow(flow, theme);
    Renderer r{flow, doc, t, dates, theme, guess};
    r.index();
    // index() begins with a new page, so the first page stays empty in place of the cover and is
    // not counted.
    const int pages = flow.pageCount() - 1;
    flow.end();
    return pages;
}

}

EvidenceDocument evidenceDocument(const EvidenceState& state, const std::vector<assistant::EvidenceItem>& kept,
                                  std::vector<std::optional<QByteArray>> captures, const QString& me)
{
    EvidenceDocument doc;
    doc.titles = state.titlesText();
    doc.today = QDate::currentDate();
    for (size_t i = 0; i < kept.size(); ++i) {
        // Captures are matched by position in `kept`, not in the finished rows, so skipping an
        // item without a message also skips its capture and the later ones stay aligned.
        const EvidencePick* pick = state.pick(kept[i].id);
        if (!pick)
            continue;
        EvidencePdfRow row;
        row.date = report::civilDateTime(pick->record->civil);
        row.source = pick->source->sourceLabel();
        row.author = EvidenceState::author(*pick, me);
        row.theme = kept[i].theme;
        row.excerpt = excerpt(pick->record->text());
        row.why = clean(kept[i].why);
        row.sent = pick->record->isSent();
        // A list of captures shorter than `kept` is accepted: the remaining rows have no image.
        if (i < captures.size())
            row.png = std::move(captures[i]);
        doc.rows.push_back(std::move(row));
    }
    return doc;
}

EvidenceLayout renderEvidencePdf(QPagedPaintDevice& device, const EvidenceDocument& doc,
                                 const l10n::AppLocalizations& t, const EvidenceDates& dates,
                                 const exports::PdfFontTheme* theme, exports::PdfGlyphLog* glyphs)
{
    const HeapRetention keepPageBuffers;
    // Two passes: the rows' measured heights decide P, and P goes into the page column.
    int pages = std::max(1, int((doc.rows.size() + kIndexRowsPerPage - 1) / kIndexRowsPerPage));
    // Stops once a guess measures as itself. Page numbers of another width can change how a row
    // wraps, and the limit of three keeps two alternating counts from looping forever.
    for (int pass = 0; pass < 3; ++pass) {
        const int measured = measureIndexPages(doc, t, dates, theme, pages);
        if (measured == pages)
            break;
        pages = measured;
    }
    setEvidencePageLayout(device);
    PageFlow flow(device, glyphs);
    // The zero page count of an empty layout is how writeEvidencePdf() recognises that nothing was
    // drawn.
    if (!flow.isActive())
        return {};
    prepareFlow(flow, theme);
    Renderer r{flow, doc, t, dates, theme, pages};
    r.cover();
    r.index();
    EvidenceLayout layout;
    // Only the cover and the index exist at this point, so this is the length actually drawn. It
    // replaces the estimate for the screenshot footers and the notes' page column, and must be set
    // before either is painted.
    layout.indexPages = flow.pageCount() - 1;
    r.indexPages = layout.indexPages;
    r.screenshots();
    r.notes();
    layout.pageCount = flow.pageCount();
    flow.end();
    return layout;
}

bool writeEvidencePdf(const QString& path, const EvidenceDocument& doc, const l10n::AppLocalizations& t,
                      const EvidenceDates& dates, const exports::PdfFontTheme* theme, QString* error,
                      EvidenceLayout* layout)
{
    ReplacingFile file(path);
    if (!file.open(error))
        return false;
    EvidenceLayout made;
    exports::PdfGlyphLog glyphs;
    {
        // The inner block ends the writer's life before the same device is opened for the update
        // below.
        QPdfWriter writer(&file.device());
        writer.setTitle(t.evidencePdfTitle());
        writer.setCreator(QStringLiteral("Tallywick"));
        made = renderEvidencePdf(writer, doc, t, dates, theme, &glyphs);
    }
    // Leaves before the commit, and gives a reason of its own because the drawing reports none.
    if (made.pageCount == 0) {
        if (error)
            *error = QStringLiteral("the PDF could not be drawn");
        return false;
    }
    // The characters the writer cannot name (most emoji) are named, as in the report PDF.
    if (glyphs.beyondThePlane()) {
        // A failure here is logged and the file is still committed: it concerns the naming of
        // characters, not the drawn pages.
        try {
            exports::PdfUpdate update(file.device());
            exports::completeToUnicode(update, glyphs);
            update.write();
        } catch (const exports::PdfUpdate::Failure&) {
            Failure::caught(lcEvidence(), "naming the evidence PDF's characters beyond the plane");
        }
    }
    // Filled in before the commit, so a caller must go by the return value, not by the layout, to
    // know whether the file was written.
    if (layout)
        *layout = made;
    return file.commit(error);
}

}
