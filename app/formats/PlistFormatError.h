#pragma once

#include "errors/Error.h"

namespace tw {

// A property list that cannot be read; the message is a short fixed diagnostic.
class PlistFormatError : public Error {
    TW_ERROR_TYPE(PlistFormatError, "PlistFormatError")
public:
    using Error::Error;
    QString text() const override;
};

// Binary data of an XML property list whose Base64 text does not decode.
class PlistDataError : public PlistFormatError {
    TW_ERROR_TYPE(PlistDataError, "PlistFormatError")
public:
    using PlistFormatError::PlistFormatError;
};

}
