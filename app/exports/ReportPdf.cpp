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

bool writeTo(QIODevice& out, const QString& heading, const ExportTable& table, const PdfFontTheme* theme,
             QString* error)
{
    {
        QPdfWriter writer(&out);
        renderReport(writer, heading, table, theme);
    }
    return addOutlineEntry(out, heading, error);
}

}

void setReportPageLayout(QPagedPaintDevice& device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(kMarginPt, kMarginPt, kMarginPt, kMarginPt), QPageLayout::Point));
}

void renderReport(QPagedPaintDevice& device, const QString& heading, const ExportTable& table,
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
    renderer.draw(table.labels, qsizetype(table.rows.size()), [&table](qsizetype i) { return table.rows[size_t(i)]; });
    flow.end();
}

QByteArray reportPdf(const QString& heading, const ExportTable& table, const PdfFontTheme* theme)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    writeTo(buffer, heading, table, theme, nullptr);
    return bytes;
}

bool writeReportPdfFile(const QString& path, const QString& heading, const ExportTable& table,
                        const PdfFontTheme* theme, QString* error)
{
    ReplacingFile file(path);
    if (!file.open(error))
        return false;
    // Without the outline entry the document is still whole; it is written all the same.
    writeTo(file.device(), heading, table, theme, nullptr);
    return file.commit(error);
}

}
