/*
 * Words the device errors for the user. BackupError fixes its text at construction from the exit
 * code and the sizes, whereas ToolStartError asks the catalog at each call.
 */
#include "device/DeviceErrors.h"

#include <QFileInfo>

#include <cmath>

namespace tw::device {

QString ToolStartError::text() const { return l10n::tr().deviceToolCannotStart(QFileInfo(detail()).fileName()); }

QString gb(qint64 bytes)
{
    const double x = static_cast<double>(bytes) / 1e9;
    // The unrounded value decides: 9,960,000,000 bytes is below 10 and gives "10.0", while
    // 10,500,000,000 gives "11".
    if (x >= 10.0)
        return QString::number(static_cast<qint64>(std::round(x)));
    return QString::number(x, 'f', 1);
}

BackupError::BackupError(int exitCode, std::optional<qint64> freeBytes, std::optional<qint64> usedBytes,
                         const l10n::AppLocalizations& catalog, int percent)
    : Error(textFor(exitCode, freeBytes, usedBytes, catalog))
    , _exitCode(exitCode)
    , _freeBytes(freeBytes)
    , _usedBytes(usedBytes)
    , _percent(percent)
{
}

QString BackupError::textFor(int exitCode, std::optional<qint64> freeBytes, std::optional<qint64> usedBytes,
                             const l10n::AppLocalizations& catalog)
{
    // -105 is the tool's "no space" code; POSIX exit codes arrive modulo 256, as 151.
    if (exitCode != -105 && exitCode != 151)
        return catalog.backupFailed(exitCode);
    // A used size of 0 is treated as unknown, since quoting it would tell the user nothing about
    // the space needed.
    if (freeBytes && usedBytes && *usedBytes > 0)
        return catalog.backupNoSpace(gb(*freeBytes), gb(*usedBytes));
    return catalog.backupNoSpaceShort();
}

}
