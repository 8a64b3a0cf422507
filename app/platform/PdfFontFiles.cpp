/*
 * Builds the list of font paths for the PDFs on systems other than Windows, without checking that
 * the files exist. The header is included before the platform test because Q_OS_WIN comes from
 * Qt's headers.
 */
#include "platform/PdfFontFiles.h"

#ifndef Q_OS_WIN

namespace tw {

PdfFontFiles systemPdfFontFiles()
{
    // Prefix of the TrueType paths; "Thai" below gives noto/NotoSansThai-Regular.ttf under it.
    const QString fonts = QStringLiteral("/usr/share/fonts/truetype/");
    QStringList fallbacks{fonts + QStringLiteral("dejavu/DejaVuSans.ttf")};
    for (const char* script : {"Thai", "Devanagari", "Bengali", "Gurmukhi", "Gujarati", "Oriya", "Tamil", "Telugu",
                               "Kannada", "Malayalam", "Sinhala", "Lao", "Khmer", "Myanmar", "Arabic", "Hebrew",
                               "Armenian", "Georgian", "Ethiopic"})
        fallbacks << fonts + QStringLiteral("noto/NotoSans%1-Regular.ttf").arg(QLatin1String(script));
    // Chinese, Japanese and Korean: one collection holds the faces of all three.
    fallbacks << QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    // Values follow the field order of PdfFontFiles; four fields are QStrings, so a swapped pair
    // would still compile.
    return {fonts + QStringLiteral("liberation2/LiberationSans-Regular.ttf"),
            fonts + QStringLiteral("liberation2/LiberationSans-Bold.ttf"), fallbacks,
            fonts + QStringLiteral("ancient-scripts/Symbola_hint.ttf"), fonts + QStringLiteral("noto/NotoColorEmoji.ttf")};
}

}

#endif
