/*
 * Names the Windows font files for the PDFs, with no fallbacks; the header must precede the
 * Q_OS_WIN test.
 */
#include "platform/PdfFontFiles.h"

#ifdef Q_OS_WIN

namespace tw {

PdfFontFiles systemPdfFontFiles()
{
    const QString fonts = QStringLiteral("C:\\Windows\\Fonts\\");
    return {fonts + QStringLiteral("arial.ttf"), fonts + QStringLiteral("arialbd.ttf"), {},
            fonts + QStringLiteral("seguisym.ttf"), fonts + QStringLiteral("seguiemj.ttf")};
}

}

#endif
