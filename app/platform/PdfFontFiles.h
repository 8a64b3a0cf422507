#pragma once

#include <QString>
#include <QStringList>

namespace tw {

// The font files of the report and evidence PDFs. Without the regular file no theme is made and
// the other files are not read.
struct PdfFontFiles {
    QString regular;
    QString bold;           // the regular font stands in when it is absent
    QStringList fallbacks;  // for characters missing from the main font, in this order
    QString emoji;          // drawn first for emoji (a monochrome one: colour glyphs come out blank)
};

// Windows: Arial, Arial Bold and Segoe UI Symbol from the system's fonts folder. Linux: Liberation
// Sans and Liberation Sans Bold (metrically Arial), then DejaVu Sans, the Noto fonts of the scripts
// people write in, and Symbola for emoji.
PdfFontFiles systemPdfFontFiles();

}
