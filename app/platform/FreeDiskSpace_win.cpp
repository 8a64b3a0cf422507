/*
 * Asks Windows for the free space of the drive holding a path.
 */
#include "platform/FreeDiskSpace.h"

#include <QDir>

#include <windows.h>

namespace tw::platform {

std::optional<qint64> freeDiskBytes(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    ULARGE_INTEGER available{};
    // The first figure respects the user's quota; the two totals are not requested.
    if (!GetDiskFreeSpaceExW(native.c_str(), &available, nullptr, nullptr))
        return std::nullopt;
    return static_cast<qint64>(available.QuadPart);
}

}
