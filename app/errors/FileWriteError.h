#pragma once

#include "errors/FileSystemError.h"

namespace tw {

// A file could not be written whole. The message is the system's reason ("No space left on
// device"), which says what to mend; the text gives it with the file's path, or the catalog's
// text when there is no reason.
class FileWriteError : public FileSystemError {
    TW_ERROR_TYPE(FileWriteError, "FileSystemError")
public:
    using FileSystemError::FileSystemError;
    QString text() const override;
};

}
