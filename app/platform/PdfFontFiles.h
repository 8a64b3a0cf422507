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
    QString emoji;          // a monochrome emoji font, drawn first for emoji without a colour one
    QString colourEmoji;    // the window's colour emoji font: drawn first for emoji, as pictures
};

// Windows: Arial, Arial Bold and Segoe UI Symbol from the system's fonts folder. Linux: Liberation
// Sans and Liberation Sans Bold (metrically Arial), then DejaVu Sans, the Noto fonts of the scripts
// people write in, Symbola, and Noto Color Emoji for emoji.
PdfFontFiles systemPdfFontFiles();

}
