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

// The program is quitting: every running query was interrupted.
class QueryInterrupted : public ReadAborted {
    TW_ERROR_TYPE(QueryInterrupted, "QueryInterrupted")
public:
    QueryInterrupted() : ReadAborted(QStringLiteral("lecture interrompue")) {}
};

}
