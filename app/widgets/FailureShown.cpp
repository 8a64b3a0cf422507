/*
 * Shows a failure's text on a snack bar, ignoring a null widget, and builds the failure for an
 * unsaved setting.
 */
#include "widgets/FailureShown.h"

#include "l10n/Catalog.h"
#include "widgets/Overlay.h"
#include "widgets/SnackBarHost.h"

namespace tw {

void showFailure(const QWidget* widget, const Failure& failure)
{
    if (widget)
        SnackBarHost::showOn(widget, failure.text);
}

Failure preferenceNotSaved()
{
    return {l10n::tr().settingsNotSaved(), QStringLiteral("PreferenceNotSaved")};
}

}
