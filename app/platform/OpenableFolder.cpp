#include "platform/OpenableFolder.h"

#include <QByteArray>
#include <QFile>

#include <map>
#include <mutex>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tw::platform {

QString openableFolderPath(const std::filesystem::path& folder)
{
#ifdef Q_OS_LINUX
    const QByteArray bytes = QByteArray::fromStdString(folder.native());
    const QString decoded = QFile::decodeName(bytes);
    if (QFile::encodeName(decoded) == bytes)
        return decoded;
    // One descriptor per folder for the whole run, however often it is listed.
    static std::mutex lock;
    static std::map<QByteArray, int> held;
    const std::lock_guard guard(lock);
    struct stat now {};
    if (::stat(bytes.constData(), &now) != 0)
        return decoded;
    auto it = held.find(bytes);
    // A folder removed and made again under the name is another folder. The old descriptor stays
    // open: paths handed out before still name what they named, never a file opened since.
    struct stat kept {};
    if (it != held.end() && (::fstat(it->second, &kept) != 0 || kept.st_dev != now.st_dev || kept.st_ino != now.st_ino)) {
        held.erase(it);
        it = held.end();
    }
    if (it == held.end()) {
        const int fd = ::open(bytes.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return decoded;
        it = held.emplace(bytes, fd).first;
    }
    // By the process's number rather than "self", so that child processes reach it too.
    return QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(it->second);
#else
    return QString::fromStdWString(folder.native());
#endif
}

bool folderNameIsUtf8(const QString& folder)
{
#ifdef Q_OS_LINUX
    // The held folder's path is a link in the descriptor folder: its target holds the real name.
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(QFile::encodeName(folder).toStdString(), ec);
    if (ec)
        return true;
    const QByteArray name = QByteArray::fromStdString(real.filename().native());
    return QFile::encodeName(QFile::decodeName(name)) == name;
#else
    Q_UNUSED(folder);
    return true;
#endif
}

}
