#pragma once

#include <QString>

#include <exception>

class QLoggingCategory;

namespace tw {

// What an error shows the person (its text form, in the interface language for the error types that
// have a catalog text) and its fixed type name, for any exception, including one that crossed a
// worker wrapped in QUnhandledException.
struct Failure {
    QString text;
    QString typeName;

    static Failure of(std::exception_ptr error);
    // The error itself, taken out of the QUnhandledException a worker may have wrapped it in, so
    // that it can be caught by its type.
    static std::exception_ptr unwrapped(std::exception_ptr error);
    // The exception being handled (call inside a catch block).
    static Failure current();
    // Whether the error, unwrapped, is a T (or of a type derived from it).
    template <class T>
    static bool is(std::exception_ptr error)
    {
        try {
            std::rethrow_exception(unwrapped(std::move(error)));
        } catch (const T&) {
            return true;
        } catch (...) {
        }
        return false;
    }

    // The road of every failure that is caught and not thrown on: logs "<what> failed: <type name>"
    // under the area's category (never the error's text, which may hold a name, a number or a path)
    // and gives what the surface then shows on its usual carrier. `what` is a fixed text.
    static Failure caught(const QLoggingCategory& area, const char* what,
                          std::exception_ptr error = std::current_exception());
    // The same road for a write that gave its failure as the system's reason rather than as an
    // error: it is logged as a FileSystemError of `path`; its text is the reason with the file's
    // name (a file the person chose), or the catalog's text when there is no reason.
    static Failure failedWrite(const QLoggingCategory& area, const char* what, const QString& path,
                               const QString& reason);
};

}
