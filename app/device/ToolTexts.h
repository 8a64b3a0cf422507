#pragma once

#include "l10n/Catalog.h"

#include <QString>

namespace tw::device {

// What to do about missing or too old phone tools, for the system the program runs on: on Windows
// the Apple service and the program's own files, elsewhere the libimobiledevice tools (1.4.0 or
// newer) to install.

// A tool found nowhere.
QString toolNotFoundText(const l10n::AppLocalizations& catalog, const QString& tool);
// The best copy found is older than 1.4.0.
QString toolTooOldText(const l10n::AppLocalizations& catalog, const QString& version);
// The backup page's message when the tools are missing.
QString toolsMissingAdvice(const l10n::AppLocalizations& catalog);

}
