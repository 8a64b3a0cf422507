#include "photos/PhotoExportNames.h"

#include "media/SafeFileName.h"

#include <QRegularExpression>

namespace tw::photos {

namespace {

// Windows drops trailing dots and blanks from a name, so two names could meet; keep none.
QString withoutTrailingDots(QString name)
{
    while (!name.isEmpty() && (name.endsWith(u'.') || name.endsWith(u' ')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("_") : name;
}

}

QString exportFolderName(const QString& folderText)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\:]+"));
    QString name = folderText;
    name.replace(separators, QStringLiteral("-"));
    return withoutTrailingDots(media::safeName(name));
}

QString exportFileName(const QString& filename)
{
    return withoutTrailingDots(media::safeFileName(filename));
}

}
