/*
 * Looks up a category's first entry in the result's errors, returned as a pointer into that
 * result, and words it for display.
 */
#include "report/CategoryFailure.h"

#include "errors/Failure.h"

namespace tw::report {

const CategoryError* categoryFailure(const BackupResult& result, Category category)
{
    for (const CategoryError& e : result.errors)
        if (e.category == category)
            return &e;
    return nullptr;
}

QString failureReason(const CategoryError& error)
{
    if (!error.failure)
        return error.code;
    const QString text = Failure::of(error.failure).text;
    return text.isEmpty() ? error.code : text;
}

}
