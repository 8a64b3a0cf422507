/*
 * Builds and takes apart PDF file names as plain text, without touching the disk.
 */
#include "evidence/EvidenceFileName.h"

namespace tw::evidence {

QString suggestedPdfName(const QString& base, const QString& titles)
{
    QString name = base + QStringLiteral(" - ") + titles + QStringLiteral(".pdf");
    // Title "A/B" with base "X" gives "X - A-B.pdf".
    for (QChar& c : name)
        if (QStringView(u"\\/:*?\"<>|").contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('-');
    return name;
}

QString withPdfExtension(const QString& path)
{
    return path.toLower().endsWith(QLatin1String(".pdf")) ? path : path + QStringLiteral(".pdf");
}

QString fileNameOf(const QString& path)
{
    // A separator that is absent counts as -1, so the later of the two wins: "C:\a/b.pdf" gives
    // "b.pdf".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

}
