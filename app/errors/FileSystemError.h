#pragma once

#include "errors/Error.h"

namespace tw {

// A missing or unreadable file or folder. The path is the detail, never part of the message; the
// message is an internal diagnostic, the text the catalog's (defined with the catalog, which the
// errors may not include).
class FileSystemError : public Error {
    TW_ERROR_TYPE(FileSystemError, "FileSystemError")
public:
    FileSystemError(QString message, QString path) : Error(std::move(message), std::move(path)) {}
    const QString& path() const { return detail(); }
    QString text() const override;
};

// A folder that is there but cannot be reached or listed (no permission, a loop of symbolic
// links); the text names it.
class FolderUnreadableError : public FileSystemError {
    TW_ERROR_TYPE(FolderUnreadableError, "FolderUnreadable")
public:
    explicit FolderUnreadableError(QString path) : FileSystemError(QStringLiteral("dossier illisible"), std::move(path)) {}
    QString text() const override;
};

}
