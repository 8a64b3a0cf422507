/*
 * Explains why a device list could not be retrieved, by ruling causes out in order: a custom muxer
 * address, no Apple device in the USB tree, no daemon executable, no listener on the socket. The
 * first that applies decides the answer, so each reason implies that the earlier tests passed.
 * With no device plugged in, the result is the default status, which is not a problem.
 */
#include "platform/DeviceService.h"

#ifndef Q_OS_WIN

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace tw::platform {

namespace {

// Reads at most 64 bytes and drops the trailing newline. A file that cannot be opened gives an
// empty string, which matches no id.
QString readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.read(64)).trimmed().toLower();
}

bool socketAccepts(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    // A path as long as sun_path is refused too, since one byte must stay for the terminating zero
    // that the zeroed structure supplies.
    if (native.isEmpty() || static_cast<size_t>(native.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Connecting is the whole test: it shows that something listens, and no data is exchanged.
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

bool daemonInstalled(const QProcessEnvironment& environment, const QStringList& extraDirs)
{
    QStringList dirs;
    // Relative PATH entries are left out, as their meaning would depend on the working directory.
    for (const QString& dir : environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            dirs << dir;
    dirs << extraDirs;
    return !QStandardPaths::findExecutable(QStringLiteral("usbmuxd"), dirs).isEmpty();
}

}

bool appleDeviceOnUsb(const QString& usbDevicesDir)
{
    // Accepts 1290 to 129f, 12a0 to 12af and 8600: 12a8 matches, 12b0 does not. The letters are
    // lower case because readSmallFile lowers its text.
    static const QRegularExpression mobileProduct(QStringLiteral("^(12[9a][0-9a-f]|8600)$"));
    const QDir root(usbDevicesDir);
    const QStringList entries = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& entry : entries) {
        const QString dir = root.filePath(entry);
        if (readSmallFile(dir + QStringLiteral("/idVendor")) != u"05ac")
            continue;
        if (mobileProduct.match(readSmallFile(dir + QStringLiteral("/idProduct"))).hasMatch())
            return true;
    }
    return false;
}

DeviceServiceStatus checkDeviceService(const QProcessEnvironment& environment, const DeviceServicePaths& paths)
{
    // A muxer chosen by the user that cannot be reached is missing, device or not.
    if (!environment.value(QStringLiteral("USBMUXD_SOCKET_ADDRESS")).isEmpty())
        return {true, QStringLiteral("USBMUXD_SOCKET_ADDRESS unreachable")};
    if (!appleDeviceOnUsb(paths.usbDevicesDir))
        return {};
    if (!daemonInstalled(environment, paths.daemonDirs))
        return {true, QStringLiteral("usbmuxd not installed")};
    if (!socketAccepts(paths.socketPath))
        return {true, QStringLiteral("usbmuxd not running")};
    // Device, daemon and socket are all there, yet the list failed, so the service still counts as
    // missing.
    return {true, QStringLiteral("usbmuxd did not list the devices")};
}

}

#endif
