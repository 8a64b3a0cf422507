/*
 * Words a failed write for the person, for example "No space left on device (/tmp/a.pdf)".
 */
#include "errors/FileWriteError.h"

#include <QDir>

namespace tw {

QString FileWriteError::text() const
{
    if (message().isEmpty())
        return FileSystemError::text();
    return message() + QStringLiteral(" (") + QDir::toNativeSeparators(path()) + QLatin1Char(')');
}

}
