#pragma once

#include <QString>

#include <exception>

namespace tw {

// What an error shows the user (its text form) and its fixed type name, for any exception,
// including one that crossed a worker wrapped in QUnhandledException.
struct Failure {
    QString text;
    QString typeName;

    static Failure of(std::exception_ptr error);
    // The error itself, taken out of the QUnhandledException a worker may have wrapped it in, so
    // that it can be caught by its type.
    static std::exception_ptr unwrapped(std::exception_ptr error);
    // The exception being handled (call inside a catch block).
    static Failure current();
};

}
