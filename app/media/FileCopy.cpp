/*
 * Copies a file in blocks of 1 MiB into a replacement beside the target and commits it as the last
 * step, so an error on the way leaves the target's old content in place.
 */
#include "media/FileCopy.h"

#include "errors/FileSystemError.h"
#include "errors/FileWriteError.h"
#include "platform/ReplacingFile.h"

#include <QFile>
#include <QFileInfo>

namespace tw::media {

void copyFileTo(const QString& source, const QString& target, const std::optional<QDateTime>& modified,
                TargetFolder folder)
{
    if (folder == TargetFolder::Shared)
        removeStaleReplacements(QFileInfo(target).absolutePath());
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("fichier illisible"), source);
    ReplacingFile out(target, partPathBeside(target));
    QString reason;
    if (!out.open(&reason))
        throw FileWriteError(reason, target);
    // No result is looked at here: the loop below reads on until the source reports its end or an
    // error.
    out.copyInKernelFrom(in);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (true) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            throw FileSystemError(QStringLiteral("fichier illisible"), source);
        // A short write is kept by the file and given by commit.
        if (n == 0 || out.device().write(buffer.constData(), n) != n)
            break;
    }
    // Set before the commit, so the copy already has its time when it appears under its final
    // name.
    if (modified && modified->isValid())
        out.setModified(*modified);
    if (!out.commit(&reason))
        throw FileWriteError(reason, target);
}

}
