#include "platform/ReplacingFile.h"

#include "platform/KernelCopy.h"
#include "platform/StaleFiles.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tw {

namespace {

// Parts of copies whose writer is gone: another process id that no longer runs, or this process's
// id on a part unchanged since before it started (a killed run whose id came back).
void removeDeadCopiesParts(const QString& folder)
{
    static const QRegularExpression part(QStringLiteral("^.+\\.part-([1-9][0-9]{0,9})-[1-9][0-9]*(\\.[^.]+)?$"));
    const qint64 self = QCoreApplication::applicationPid();
    QDirIterator it(folder, {QStringLiteral("*.part-*")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        const QRegularExpressionMatch match = part.match(it.fileName());
        if (!match.hasMatch())
            continue;
        const qint64 writer = match.captured(1).toLongLong();
        const bool gone = writer == self ? it.fileInfo().metadataChangeTime() < programStart() : !processIsRunning(writer);
        if (gone)
            QFile::remove(it.filePath());
    }
}

}

void removeStaleReplacements(const QString& folder)
{
    static const QRegularExpression ours(QStringLiteral("^\\..+\\.[0-9a-f]{8}\\.tmp$"));
    removeFilesWrittenBefore(folder, {QStringLiteral(".*.tmp")}, programStart(), false, ours);
    removeDeadCopiesParts(folder);
}

QString partPathBeside(const QString& target)
{
    static QAtomicInt counter;
    const QFileInfo info(target);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? info.fileName() : info.completeBaseName();
    const QString mark = QStringLiteral(".part-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    const QString ending = suffix.isEmpty() ? QString() : u'.' + suffix;
    // The stem gives way so that the part's name fits a folder entry wherever the target's does.
    const qsizetype room = 255 - QFile::encodeName(mark + ending).size();
    if (room < 1)
        return info.dir().filePath(nameCutToBytes(stem, 255 - QFile::encodeName(mark).size()) + mark);
    return info.dir().filePath(nameCutToBytes(stem, room) + mark + ending);
}

QString nameCutToBytes(const QString& name, qsizetype maxBytes)
{
    if (QFile::encodeName(name).size() <= maxBytes)
        return name;
    // A character may be several code points (a letter and its accents, a flag, a family emoji):
    // the cut falls only where the finder sees one end.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    qsizetype end = 0;
    qsizetype bytes = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        const qsizetype more = QFile::encodeName(name.mid(end, next - end)).size();
        if (bytes + more > maxBytes)
            break;
        bytes += more;
        end = next;
    }
    return name.left(end);
}

void WriteCheckedFile::noteFailure(int errorNumber)
{
    if (!_failure.isEmpty())
        return;
    if (errorNumber)
        _failure = QString::fromStdString(std::generic_category().message(errorNumber));
    else if (error() != QFileDevice::NoError && !errorString().isEmpty())
        _failure = errorString();
    else
        _failure = QStringLiteral("the file was not written whole");
}

void WriteCheckedFile::noteFlush(bool flushed, int errorNumber)
{
    if (!flushed)
        noteFailure(errorNumber);
}

qint64 WriteCheckedFile::writeData(const char* data, qint64 length)
{
    const qint64 at = pos();
    errno = 0;
    const qint64 written = QFile::writeData(data, length);
    const int code = errno;
    if (written != length)
        noteFailure(code);
    if (written > 0)
        _end = std::max(_end, at + written);
    return written;
}

// A read or a seek first flushes what is buffered: a failure there is a failed write.
qint64 WriteCheckedFile::readData(char* data, qint64 maxLength)
{
    errno = 0;
    const qint64 read = QFile::readData(data, maxLength);
    const int code = errno;
    if (read < 0 && (error() == QFileDevice::WriteError || error() == QFileDevice::ResourceError))
        noteFailure(code);
    return read;
}

bool WriteCheckedFile::seek(qint64 offset)
{
    errno = 0;
    const bool done = QFile::seek(offset);
    const int code = errno;
    if (!done && (error() == QFileDevice::WriteError || error() == QFileDevice::ResourceError))
        noteFailure(code);
    return done;
}

ReplacingFile::ReplacingFile(QString target)
    : _target(std::move(target))
{
    const QFileInfo info(_target);
    // A target whose name nearly fills a folder entry gets a temporary of a shorter name: the dot,
    // the stamp and ".tmp" take 14 bytes of the 255.
    _file.setFileName(info.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp")
                                                      .arg(nameCutToBytes(info.fileName(), 255 - 14),
                                                           QUuid::createUuid().toString(QUuid::Id128).left(8))));
}

ReplacingFile::ReplacingFile(QString target, QString temporary)
    : _target(std::move(target))
    , _tidy(false)
{
    _file.setFileName(temporary);
}

ReplacingFile::~ReplacingFile()
{
    if (!_committed) {
        _file.close();
        _file.remove();
    }
}

bool ReplacingFile::open(QString* error)
{
    if (!_target.isEmpty() && _tidy)
        removeStaleReplacements(QFileInfo(_target).absolutePath());
    if (_target.isEmpty() || !_file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::NewOnly)) {
        if (error)
            *error = _target.isEmpty() ? QStringLiteral("no file name") : _file.errorString();
        return false;
    }
    return true;
}

qint64 ReplacingFile::copyInKernelFrom(QFile& source)
{
    if (!_file.flush())
        return 0;
    const qint64 copied = platform::copyInKernel(source.handle(), _file.handle());
    if (copied > 0) {
        source.seek(copied);
        _file.seek(copied);
        _file.noteWrittenTo(copied);
    }
    return copied;
}

bool ReplacingFile::commit(QString* error, Existing existing)
{
    errno = 0;
    const bool flushed = _file.flush();
    _file.noteFlush(flushed, errno);
    if (flushed && _modified.isValid())
        _file.setFileTime(_modified, QFileDevice::FileModificationTime);
    // A write the buffer lost without a word still leaves the file shorter than what was written.
    const bool whole = _file.writeFailure().isEmpty() && _file.size() >= _file.writtenEnd();
    const QString reason = whole ? QString() : _file.writeFailure().isEmpty() ? QStringLiteral("the file was not written whole")
                                                                               : _file.writeFailure();
    _file.close();
    if (!whole) {
        _file.remove();
        if (error)
            *error = reason;
        return false;
    }
    if (existing == Existing::Keep) {
        // Never over a file that is there: a rename that refuses to replace, else the one there.
        if (QFile::rename(_file.fileName(), _target)) {
            _committed = true;
            return true;
        }
        const bool there = QFileInfo(_target).isFile();
        _file.remove();
        if (!there && error)
            *error = QStringLiteral("the file could not be put in its place");
        return there;
    }
    std::error_code code;
    std::filesystem::rename(std::filesystem::path(_file.fileName().toStdU16String()),
                            std::filesystem::path(_target.toStdU16String()), code);
    if (code) {
        if (error)
            *error = QString::fromStdString(code.message());
        return false;
    }
    _committed = true;
    return true;
}

bool writeReplacing(const QString& path, const QByteArray& bytes, QString* reason)
{
    if (path.isEmpty()) {
        *reason = QStringLiteral("no file name");
        return false;
    }
    ReplacingFile file(path);
    if (!file.open(reason))
        return false;
    // A short write is seen by commit, which then gives the system's reason.
    file.device().write(bytes);
    return file.commit(reason);
}

bool replaceFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QString reason;
    if (writeReplacing(path, bytes, &reason))
        return true;
    *error = path.isEmpty() ? reason : QStringLiteral("cannot write %1: %2").arg(path, reason);
    return false;
}

}
