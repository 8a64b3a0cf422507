/*
 * Replaces a file's content through QSaveFile, setting the error text only on failure.
 */
#include "platform/FileReplace.h"

#include <QSaveFile>

namespace tw {

bool replaceFile(const QString& path, const QByteArray& bytes, QString* error)
{
    if (path.isEmpty()) {
        *error = QStringLiteral("no file name");
        return false;
    }
    QSaveFile file(path);
    // A short write counts as failure; the old file is replaced only at commit().
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

}
