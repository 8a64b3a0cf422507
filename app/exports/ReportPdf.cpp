/*
 * Draws the report of a heading and a table and finishes it as a PDF. Both PDF routes go through
 * writeTo: renderReport paints and logs glyphs, then one PdfUpdate takes the missing characters
 * and the outline and is written at the end. renderReport itself works on any paged device. The
 * overloads that take an ExportTable turn it into rows first.
 */
#include "exports/ReportPdf.h"

#include "exports/PdfFontTheme.h"
#include "exports/PdfGlyphLog.h"
#include "errors/Failure.h"
#include "platform/Log.h"
#include "exports/PdfOutline.h"
#include "exports/PdfUpdate.h"
#include "platform/ReplacingFile.h"
#include "exports/TableRenderer.h"
#include "platform/HeapRetention.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPdfWriter>

namespace tw::exports {

namespace {

constexpr qreal kMarginPt = 56.69;  // 2 cm
constexpr qreal kTextPt = 8;
constexpr qreal kHeadingPt = 14;

bool writeTo(QIODevice& out, const QString& heading, const ExportRows& rows, const PdfFontTheme* theme,
             QString* error)
{
    PdfGlyphLog glyphs;
    {
        // The writer is gone at the end of this block, so the PDF is complete on the device before
        // PdfUpdate reads it back. The glyph log is declared outside because it is still needed
        // then.
        QPdfWriter writer(&out);
        renderReport(writer, heading, rows, theme, &glyphs);
    }
    try {
        PdfUpdate update(out);
        // A mismatch of the fonts is dealt with inside, so the outline is still added after it.
        completeToUnicode(update, glyphs);
        addOutline(update, heading);
        update.write();
        return true;
    } catch (const PdfUpdate::Failure& f) {
        if (error)
            *error = QString::fromLatin1(f.reason);
        return false;
    }
}

}

void setReportPageLayout(QPagedPaintDevice& device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(kMarginPt, kMarginPt, kMarginPt, kMarginPt), QPageLayout::Point));
}

void completeToUnicode(PdfUpdate& update, const PdfGlyphLog& glyphs)
{
    // With nothing to name, the document's fonts need not be looked at.
    if (!glyphs.beyondThePlane())
        return;
    try {
        glyphs.addToUnicode(update);
    } catch (const PdfUpdate::Failure&) {
        // The text stays as the writer made it: drawn, but its characters beyond the plane unnamed.
        Failure::caught(lcExports(), "naming the PDF's characters beyond the plane");
    }
}

void renderReport(QPagedPaintDevice& device, const QString& heading, const ExportRows& rows,
                  const PdfFontTheme* theme, PdfGlyphLog* glyphs)
{
    const HeapRetention keepPageBuffers;
    setReportPageLayout(device);
    PageFlow flow(device, glyphs);
    if (!flow.isActive())
        return;
    drawHeading(flow, pdfText(theme, heading), pdfFont(theme, kHeadingPt, true), theme);
    TableStyle style{pdfFont(theme, kTextPt), pdfFont(theme, kTextPt, true)};
    TableRenderer renderer(flow, style, theme);
    renderer.draw(rows.labels, rows.count, rows.row);
    flow.end();
}

void renderReport(QPagedPaintDevice& device, const QString& heading, const ExportTable& table,
                  const PdfFontTheme* theme)
{
    renderReport(device, heading, tableRows(table), theme);
}

QByteArray reportPdf(const QString& heading, const ExportTable& table, const PdfFontTheme* theme)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Read access too, because PdfUpdate reads what the writer wrote.
    buffer.open(QIODevice::ReadWrite);
    // The result is ignored: when the finished PDF is not understood, the bytes are the report as
    // drawn, without the outline.
    writeTo(buffer, heading, tableRows(table), theme, nullptr);
    return bytes;
}

bool writeReportPdfFile(const QString& path, const QString& heading, const ExportRows& rows,
                        const PdfFontTheme* theme, QString* error)
{
    ReplacingFile file(path);
    if (!file.open(error))
        return false;
    // Without the outline entry the document is still whole and is kept; a write that failed, in
    // the document or in the update, makes commit refuse it.
    QString update;
    // `update` takes the reason of a failed update, which is dropped when the document is kept;
    // `error` gets the device's own failure.
    if (!writeTo(file.device(), heading, rows, theme, &update) && !file.writeFailure().isEmpty()) {
        if (error)
            *error = file.writeFailure();
        return false;
    }
    return file.commit(error);
}

bool writeReportPdfFile(const QString& path, const QString& heading, const ExportTable& table,
                        const PdfFontTheme* theme, QString* error)
{
    return writeReportPdfFile(path, heading, tableRows(table), theme, error);
}

}
