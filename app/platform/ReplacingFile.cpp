#include "platform/ReplacingFile.h"

#include "platform/StaleFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <filesystem>
#include <system_error>

namespace tw {

void removeStaleReplacements(const QString& folder)
{
    static const QRegularExpression ours(QStringLiteral("^\\..+\\.[0-9a-f]{8}\\.tmp$"));
    removeFilesWrittenBefore(folder, {QStringLiteral(".*.tmp")}, programStart(), false, ours);
}

ReplacingFile::ReplacingFile(QString target)
    : _target(std::move(target))
{
    const QFileInfo info(_target);
    _file.setFileName(info.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp")
                                                      .arg(info.fileName(), QUuid::createUuid().toString(QUuid::Id128).left(8))));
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
    if (!_target.isEmpty())
        removeStaleReplacements(QFileInfo(_target).absolutePath());
    if (_target.isEmpty() || !_file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::NewOnly)) {
        if (error)
            *error = _target.isEmpty() ? QStringLiteral("no file name") : _file.errorString();
        return false;
    }
    return true;
}

bool ReplacingFile::commit(QString* error)
{
    const bool flushed = _file.flush() && _file.error() == QFileDevice::NoError;
    const QString reason = _file.errorString();
    _file.close();
    if (!flushed) {
        if (error)
            *error = reason;
        return false;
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

bool replaceFile(const QString& path, const QByteArray& bytes, QString* error)
{
    if (path.isEmpty()) {
        *error = QStringLiteral("no file name");
        return false;
    }
    ReplacingFile file(path);
    QString reason;
    if (!file.open(&reason) || file.device().write(bytes) != bytes.size() || !file.commit(&reason)) {
        if (reason.isEmpty())
            reason = file.device().errorString();
        *error = QStringLiteral("cannot write %1: %2").arg(path, reason);
        return false;
    }
    return true;
}

}
