#pragma once

#include "errors/Error.h"

namespace tw {

// A read given up on purpose (its work went past a bound, or the program is quitting): unlike an
// ordinary failure of a query, which an extractor turns into an empty list, it fails the category.
class ReadAborted : public Error {
public:
    using Error::Error;
};

// One query ran past its work budget (a view that never ends, joins that fan out).
class QueryTooLong : public ReadAborted {
    TW_ERROR_TYPE(QueryTooLong, "QueryTooLong")
public:
    QueryTooLong() : ReadAborted(QStringLiteral("requête trop longue")) {}
    QString text() const override;
};

// A query would read what a phone's database never holds where a table is expected: a view, a
// virtual table, a computed column or a function its own text does not call.
class NotATable : public ReadAborted {
    TW_ERROR_TYPE(NotATable, "NotATable")
public:
    NotATable() : ReadAborted(QStringLiteral("pas une table")) {}
    QString text() const override;
};

// The values read from one database went past what its file can hold: a value longer than the
// file, or more bytes in all than the connection's budget.
class TooMuchData : public ReadAborted {
    TW_ERROR_TYPE(TooMuchData, "TooMuchData")
public:
    TooMuchData() : ReadAborted(QStringLiteral("données trop grandes")) {}
    QString text() const override;
};

// The program is quitting: every running query was interrupted.
class QueryInterrupted : public ReadAborted {
    TW_ERROR_TYPE(QueryInterrupted, "QueryInterrupted")
public:
    QueryInterrupted() : ReadAborted(QStringLiteral("lecture interrompue")) {}
};

}
