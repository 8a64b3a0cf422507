/*
 * Picks the catalog text for missing or outdated tools by the platform the program is compiled
 * for, not by a check at run time.
 */
#include "device/ToolTexts.h"

#include "device/ToolLocator.h"

namespace tw::device {

QString toolNotFoundText(const l10n::AppLocalizations& catalog, const QString& tool)
{
#ifdef Q_OS_WIN
    return catalog.deviceToolNotFoundWindows(tool);
#else
    return catalog.deviceToolNotFoundLinux(tool);
#endif
}

QString toolTooOldText(const l10n::AppLocalizations& catalog, const QString& version)
{
#ifdef Q_OS_WIN
    // The Windows text also takes the update command, which the other branch does not pass.
    return catalog.deviceToolTooOld(version, QString::fromLatin1(kToolUpdateHint));
#else
    return catalog.deviceToolTooOldLinux(version);
#endif
}

QString toolsMissingAdvice(const l10n::AppLocalizations& catalog)
{
#ifdef Q_OS_WIN
    return catalog.homeMissingFilesWindows();
#else
    return catalog.homeMissingToolsLinux();
#endif
}

}
