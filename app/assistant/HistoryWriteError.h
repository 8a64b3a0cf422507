#pragma once

#include "errors/FileSystemError.h"

namespace tw::assistant {

// The answer history could not be saved, replaced or deleted; the message says which step failed.
class HistoryWriteError : public FileSystemError {
    TW_ERROR_TYPE(HistoryWriteError, "FileSystemError")
public:
    using FileSystemError::FileSystemError;
    QString text() const override;
};

}
