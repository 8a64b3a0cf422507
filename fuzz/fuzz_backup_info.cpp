// libFuzzer target: the backup library's readers of Info.plist and Manifest.plist take any bytes as
// either file and never fail.
#include "backup/BackupLibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDir backup(dir.path());
    put(backup.filePath(QStringLiteral("Info.plist")), bytes);
    put(backup.filePath(QStringLiteral("Manifest.plist")), bytes);
    if (const auto info = tw::readBackupInfo(dir.path()))
        (void)(info->deviceName.size() + info->productVersion.size() + info->lastBackupDate.size());
    (void)tw::isEncryptedBackup(dir.path());
    (void)tw::manifestPlistEncrypted(bytes);
    return 0;
}
