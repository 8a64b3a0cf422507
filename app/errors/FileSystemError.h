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

}
