/*
 * Turns a caught exception into the text and type name that can be shown and logged. Everything
 * goes through of(), which rethrows the pointer and lets the catch order choose the reading;
 * current() and caught() build on it.
 */
#include "errors/Failure.h"

#include "errors/Error.h"
#include "errors/FileSystemError.h"
#include "errors/FileWriteError.h"

#include <QDir>
#include <QLoggingCategory>
#include <QUnhandledException>

namespace tw {

Failure Failure::of(std::exception_ptr error)
{
    // The order matters: QUnhandledException is itself a std::exception, so its handler must come
    // first or the wrapped error is never reached. The pointer must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const QUnhandledException& e) {
        if (e.exception())
            return of(e.exception());
        return {QStringLiteral("unknown error"), QStringLiteral("Error")};
    } catch (const Error& e) {
        return {e.text(), e.name()};
    } catch (const std::exception& e) {
        return {QString::fromUtf8(e.what()), QStringLiteral("Error")};
    } catch (...) {
        return {QStringLiteral("unknown error"), QStringLiteral("Error")};
    }
}

std::exception_ptr Failure::unwrapped(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const QUnhandledException& e) {
        if (e.exception())
            return unwrapped(e.exception());
    } catch (...) {
    }
    // Reached for an unwrapped error and for a wrapper that holds nothing; both come back as
    // given.
    return error;
}

Failure Failure::current()
{
    return of(std::current_exception());
}

Failure Failure::caught(const QLoggingCategory& area, const char* what, std::exception_ptr error)
{
    Failure failure = of(std::move(error));
    qCWarning(area).noquote() << what << "failed:" << failure.typeName;
    return failure;
}

Failure Failure::failedWrite(const QLoggingCategory& area, const char* what, const QString& path, const QString& reason)
{
    // The person chose the file: the system's reason and the file's name say what to mend.
    return caught(area, what, std::make_exception_ptr(FileWriteError(reason, path)));
}

}
