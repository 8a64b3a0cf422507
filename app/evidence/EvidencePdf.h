#pragma once

#include "evidence/EvidenceDates.h"
#include "evidence/EvidenceState.h"
#include "l10n/AppLocalizations.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

class QPagedPaintDevice;

namespace tw::exports {
class PdfFontTheme;
class PdfGlyphLog;
}

namespace tw::evidence {

// One kept message as the PDF shows it.
struct EvidencePdfRow {
    std::optional<QDateTime> date;
    QString source;   // "WhatsApp" or "SMS"
    QString author;
    QString theme;    // as edited, not trimmed
    QString excerpt;  // the index line (excerpt())
    QString why;      // cleaned
    bool sent = false;
    std::optional<QByteArray> png;  // its screenshot, or nothing
};

struct EvidenceDocument {
    std::vector<EvidencePdfRow> rows;
    QString titles;
    QDate today;
};

// The rows of the kept items (in order) with their captures.
EvidenceDocument evidenceDocument(const EvidenceState& state, const std::vector<assistant::EvidenceItem>& kept,
                                  std::vector<std::optional<QByteArray>> captures, const QString& me);

// How the document came out: the index pages P (screenshot n is on page P + n + 1) and all pages.
struct EvidenceLayout {
    int indexPages = 0;
    int pageCount = 0;
};

// Paints the evidence file on A4 portrait (margins 42, 40, 42 and 26 pt): the cover, the index laid
// out by measured row heights (at most 32 rows a page), one page per screenshot and the notes,
// whose table runs over as many pages as it needs, a row taller than a page being split.
EvidenceLayout renderEvidencePdf(QPagedPaintDevice& device, const EvidenceDocument& doc,
                                 const l10n::AppLocalizations& t, const EvidenceDates& dates,
                                 const exports::PdfFontTheme* theme, exports::PdfGlyphLog* glyphs = nullptr);

// Writes the PDF to a temporary file beside `path` and renames it over `path`. False with the reason.
bool writeEvidencePdf(const QString& path, const EvidenceDocument& doc, const l10n::AppLocalizations& t,
                      const EvidenceDates& dates, const exports::PdfFontTheme* theme, QString* error,
                      EvidenceLayout* layout = nullptr);

}
