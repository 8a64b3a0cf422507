#pragma once

#include "exports/ExportTable.h"

#include <QByteArray>
#include <QString>

class QPagedPaintDevice;

namespace tw::exports {

class PdfFontTheme;
class PdfGlyphLog;
class PdfUpdate;

// The report's page: A4 landscape with 2 cm margins.
void setReportPageLayout(QPagedPaintDevice& device);

// Paints the report on a paged device (a PDF writer or a printer) set to the report's page: the
// heading, then the table with 8-point text, 5-point padding and 1-point lines. Without a theme the
// default font is used.
void renderReport(QPagedPaintDevice& device, const QString& heading, const ExportRows& rows,
                  const PdfFontTheme* theme, PdfGlyphLog* glyphs = nullptr);

// Names in the ToUnicode maps of a PDF drawn with `glyphs` the characters beyond the Basic
// Multilingual Plane that the Qt writer leaves unnamed, so that they can be copied and searched; a
// document the log does not match is left as it is.
void completeToUnicode(PdfUpdate& update, const PdfGlyphLog& glyphs);
void renderReport(QPagedPaintDevice& device, const QString& heading, const ExportTable& table,
                  const PdfFontTheme* theme);

// The report as PDF bytes, with an outline entry named by the heading.
QByteArray reportPdf(const QString& heading, const ExportTable& table, const PdfFontTheme* theme);

// Writes the report PDF to path through a temporary file that then replaces any file there. False
// with the reason on failure.
bool writeReportPdfFile(const QString& path, const QString& heading, const ExportRows& rows,
                        const PdfFontTheme* theme, QString* error);
bool writeReportPdfFile(const QString& path, const QString& heading, const ExportTable& table,
                        const PdfFontTheme* theme, QString* error);

}
