/*
 * Mounts a tmpfs of a given size for the lifetime of an object and can write it full.
 */
#include "support/SmallTmpfs.h"

#include <QDir>
#include <QFile>

#include <sys/mount.h>

namespace tw::test {

SmallTmpfs::SmallTmpfs(const QString& folder, qint64 bytes)
    : _folder(QDir(folder).absolutePath())
{
    QDir().mkpath(_folder);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    _mounted = ::mount("tmpfs", QFile::encodeName(_folder).constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallTmpfs::~SmallTmpfs()
{
    // Unmounts only what this object mounted. MNT_DETACH lets that succeed while files on it are
    // still open.
    if (_mounted)
        ::umount2(QFile::encodeName(_folder).constData(), MNT_DETACH);
}

QString SmallTmpfs::fill() const
{
    const QString path = QDir(_folder).filePath(QStringLiteral("filler"));
    QFile file(path);
    // Unbuffered, so that each write() reports at once whether the room was there; a buffer would
    // hide the failure until a flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return path;
    const QByteArray block(4096, '\0');
    while (file.write(block) == block.size()) {
    }
    // The last bytes of room, one at a time.
    while (file.write("\0", 1) == 1) {
    }
    return path;
}

}
