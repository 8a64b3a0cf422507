#include "exports/ReportPdf.h"

#include "exports/PdfFontTheme.h"
#include "exports/PdfOutline.h"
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
    {
        QPdfWriter writer(&out);
        renderReport(writer, heading, rows, theme);
    }
    return addOutlineEntry(out, heading, error);
}

}

void setReportPageLayout(QPagedPaintDevice& device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(kMarginPt, kMarginPt, kMarginPt, kMarginPt), QPageLayout::Point));
}

void renderReport(QPagedPaintDevice& device, const QString& heading, const ExportRows& rows,
                  const PdfFontTheme* theme)
{
    const HeapRetention keepPageBuffers;
    setReportPageLayout(device);
    PageFlow flow(device);
    if (!flow.isActive())
        return;
    drawHeading(flow, pdfText(theme, heading), pdfFont(theme, kHeadingPt, true));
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
    buffer.open(QIODevice::ReadWrite);
    writeTo(buffer, heading, tableRows(table), theme, nullptr);
    return bytes;
}

bool writeReportPdfFile(const QString& path, const QString& heading, const ExportRows& rows,
                        const PdfFontTheme* theme, QString* error)
{
    ReplacingFile file(path);
    if (!file.open(error))
        return false;
    // Without the outline entry the document is still whole; it is written all the same.
    writeTo(file.device(), heading, rows, theme, nullptr);
    return file.commit(error);
}

bool writeReportPdfFile(const QString& path, const QString& heading, const ExportTable& table,
                        const PdfFontTheme* theme, QString* error)
{
    return writeReportPdfFile(path, heading, tableRows(table), theme, error);
}

}
