#include "platform/PdfFontFiles.h"

#ifndef Q_OS_WIN

namespace tw {

PdfFontFiles systemPdfFontFiles()
{
    const QString fonts = QStringLiteral("/usr/share/fonts/truetype/");
    return {fonts + QStringLiteral("liberation2/LiberationSans-Regular.ttf"),
            fonts + QStringLiteral("liberation2/LiberationSans-Bold.ttf"),
            {fonts + QStringLiteral("dejavu/DejaVuSans.ttf"), fonts + QStringLiteral("ancient-scripts/Symbola_hint.ttf")}};
}

}

#endif
