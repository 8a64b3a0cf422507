/*
 * Asks statvfs for the free space of the file system holding a path.
 */
#include "platform/FreeDiskSpace.h"

#ifndef Q_OS_WIN

#include <QFile>

#include <sys/statvfs.h>

namespace tw::platform {

std::optional<qint64> freeDiskBytes(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // Blocks open to unprivileged users, counted in fragments: 1000 of 4096 bytes give 4096000.
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

}

#endif
