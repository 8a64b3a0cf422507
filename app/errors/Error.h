#pragma once

#include <QException>
#include <QString>

#include <string>

namespace tw {

// Base of every error the application raises. The message is what the user sees or what callers
// compare; the detail (a path, a tool's output) is kept apart so it never changes the message.
// QException lets an error cross a QtConcurrent worker intact.
class Error : public QException {
public:
    explicit Error(QString message, QString detail = {})
        : _message(std::move(message)), _detail(std::move(detail)), _what(_message.toStdString()) {}

    const QString& message() const { return _message; }
    const QString& detail() const { return _detail; }
    // The text form shown to the user.
    virtual QString text() const { return _message; }
    // A fixed name of the error's type, used in `errors` entries and usage events.
    virtual QString name() const = 0;

    const char* what() const noexcept override { return _what.c_str(); }

private:
    QString _message;
    QString _detail;
    std::string _what;
};

}

// Declares the QException plumbing and the fixed type name of an Error subclass.
#define TW_ERROR_TYPE(Class, Name)                                  \
public:                                                             \
    void raise() const override { throw *this; }                    \
    Class* clone() const override { return new Class(*this); }      \
    QString name() const override { return QStringLiteral(Name); }  \
                                                                    \
private:
