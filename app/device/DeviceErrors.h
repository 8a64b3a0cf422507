#pragma once

#include "l10n/Catalog.h"
#include "errors/Error.h"

#include <optional>

namespace tw::device {

// A device tool is missing or too old, or a device cannot be read; the message is a catalog text.
class ToolError : public Error {
    TW_ERROR_TYPE(ToolError, "ToolError")
public:
    using Error::Error;

    // A copy was found, but the best one is older than the minimum version.
    static ToolError tooOldCopy(QString message)
    {
        ToolError e(std::move(message));
        e._tooOld = true;
        return e;
    }
    bool tooOld() const { return _tooOld; }

private:
    bool _tooOld = false;
};

// The service through which the tools reach the phones is missing. The detail says what the
// platform check found.
class AppleServiceMissing : public Error {
    TW_ERROR_TYPE(AppleServiceMissing, "AppleServiceMissing")
public:
    explicit AppleServiceMissing(QString reason = {}, const l10n::AppLocalizations& catalog = l10n::tr())
        : Error(catalog.deviceAppleServiceMissing(), std::move(reason))
    {
    }
};

// A backup run that ended with a non-zero exit code, after reaching `percent` (0 when it reported none).
class BackupError : public Error {
    TW_ERROR_TYPE(BackupError, "BackupError")
public:
    BackupError(int exitCode, std::optional<qint64> freeBytes, std::optional<qint64> usedBytes,
                const l10n::AppLocalizations& catalog = l10n::tr(), int percent = 0);

    int exitCode() const { return _exitCode; }
    std::optional<qint64> freeBytes() const { return _freeBytes; }
    std::optional<qint64> usedBytes() const { return _usedBytes; }
    int percent() const { return _percent; }

    static QString textFor(int exitCode, std::optional<qint64> freeBytes, std::optional<qint64> usedBytes,
                           const l10n::AppLocalizations& catalog);

private:
    int _exitCode;
    std::optional<qint64> _freeBytes;
    std::optional<qint64> _usedBytes;
    int _percent;
};

// A restore or an encryption change that could not be done; the message is a catalog text.
class BackupRunError : public Error {
    TW_ERROR_TYPE(BackupRunError, "BackupRunError")
public:
    using Error::Error;
};

// A tool that was found but could not be started; the message names it and says why, the detail is
// its path, the text names it in the catalog's words.
class ToolStartError : public Error {
    TW_ERROR_TYPE(ToolStartError, "ToolStartError")
public:
    using Error::Error;
    QString text() const override;
};

// Gigabytes of 10^9 bytes: whole from 10 on (halves away from zero), else one decimal, always
// with a point.
QString gb(qint64 bytes);

}
