#pragma once

#include "errors/Error.h"

namespace tw {

// A failed SQLite call. Its name carries the extended result code ("sqlite 26"); the library's
// own text is kept as the detail.
class SqliteError : public Error {
public:
    SqliteError(int extendedCode, QString libraryText)
        : Error(QStringLiteral("sqlite %1").arg(extendedCode), std::move(libraryText)), _code(extendedCode) {}

    int code() const { return _code; }
    QString name() const override { return message(); }
    void raise() const override { throw *this; }
    SqliteError* clone() const override { return new SqliteError(*this); }

private:
    int _code;
};

}
