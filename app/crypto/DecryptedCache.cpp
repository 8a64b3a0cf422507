/*
 * Picks, checks and empties the folder that holds plaintext copies, and names the subfolder of
 * each backup. defaultRoot only computes a path; ensurePrivateRoot has to run before anything is
 * written below it. Outside Windows, ensurePrivateRoot and purge both rely on inspect, so a root
 * that is refused for writing is not deleted either. cacheDirFor and isInside compare and build
 * path text, without resolving symlinks.
 */
#include "crypto/DecryptedCache.h"

#include "errors/FileSystemError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tw::DecryptedCache {

namespace {

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

#ifndef Q_OS_WIN
enum class RootState { Missing, Own, Foreign };

RootState inspect(const QByteArray& native)
{
    struct stat st {};
    // lstat examines a link itself, so a symlink to a folder fails the S_ISDIR test below. Only
    // ENOENT means Missing; any other failure counts as Foreign, and the root is refused.
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT ? RootState::Missing : RootState::Foreign;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return RootState::Foreign;
    return RootState::Own;
}
#endif

}

QString defaultRoot()
{
#ifdef Q_OS_WIN
    return QDir(QDir::tempPath()).filePath(QStringLiteral("tallywick_dec"));
#else
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(QStringLiteral("tallywick_dec"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("tallywick_dec-%1").arg(::geteuid()));
#endif
}

void ensurePrivateRoot(const QString& root)
{
#ifdef Q_OS_WIN
    if (!QDir().mkpath(root))
        throw FileSystemError(QStringLiteral("dossier de cache impossible à créer"), root);
#else
    const QByteArray native = QFile::encodeName(root);
    RootState state = inspect(native);
    if (state == RootState::Missing) {
        // mkpath makes only the parents: the root itself has to come from mkdir with 0700, so that
        // it is private from its first moment. EEXIST means something else created it in between,
        // and the second inspect judges what is there now.
        QDir().mkpath(QFileInfo(root).absolutePath());
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            throw FileSystemError(QStringLiteral("dossier de cache impossible à créer"), root);
        state = inspect(native);
    }
    if (state != RootState::Own)
        throw FileSystemError(QStringLiteral("dossier de cache refusé"), root);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && (st.st_mode & 077) != 0)
        ::chmod(native.constData(), 0700);
#endif
}

QString cacheDirFor(const QString& root, const QString& backupDir)
{
    const QString clean = cleanAbsolute(backupDir);
    QString name = QFileInfo(clean).fileName();
    if (name.isEmpty())
        name = QStringLiteral("sauvegarde");
    const QByteArray hash = QCryptographicHash::hash(clean.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    return QDir(root).filePath(name + u'-' + QString::fromLatin1(hash));
}

void purge(const QString& root)
{
#ifndef Q_OS_WIN
    if (inspect(QFile::encodeName(root)) != RootState::Own)
        return;
#else
    const QFileInfo info(root);
    if (info.isSymLink() || info.isJunction() || !info.isDir())
        return;
#endif
    // Links inside are removed as links; their targets are never entered.
    QDir(root).removeRecursively();
}

bool isInside(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QString p = cleanAbsolute(path);
    QString f = cleanAbsolute(folder);
    if (p == f)
        return true;
    // Without the separator, /cache/ab would pass as lying inside /cache/a. A file system root
    // already ends with one.
    if (!f.endsWith(u'/'))
        f += u'/';
#ifdef Q_OS_WIN
    return p.startsWith(f, Qt::CaseInsensitive);
#else
    return p.startsWith(f);
#endif
}

}
