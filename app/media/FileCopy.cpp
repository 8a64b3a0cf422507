#include "media/FileCopy.h"

#include "errors/FileSystemError.h"
#include "platform/ReplacingFile.h"

#include <QFile>
#include <QFileInfo>

namespace tw::media {

void copyFileTo(const QString& source, const QString& target, const std::optional<QDateTime>& modified,
                TargetFolder folder)
{
    if (folder == TargetFolder::Shared)
        removeStaleReplacements(QFileInfo(target).absolutePath());
    const QString part = partPathBeside(target);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("fichier illisible"), source);
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileSystemError(QStringLiteral("écriture impossible"), target);
    auto fail = [&](const QString& message) {
        out.close();
        QFile::remove(part);
        throw FileSystemError(message, target);
    };
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (true) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            fail(QStringLiteral("fichier illisible"));
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n)
            fail(QStringLiteral("écriture impossible"));
    }
    if (!out.flush())
        fail(QStringLiteral("écriture impossible"));
    if (modified && modified->isValid())
        out.setFileTime(*modified, QFileDevice::FileModificationTime);
    out.close();
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        QFile::remove(part);
        throw FileSystemError(QStringLiteral("écriture impossible"), target);
    }
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        throw FileSystemError(QStringLiteral("écriture impossible"), target);
    }
}

}
