/*
 * Picks the catalog's wording for an answer's error code. An answer with no error counts as an
 * empty code, which, like "server", matches no branch and gets the "unavailable" text.
 */
#include "assistant/AiErrorText.h"

#include "l10n/Catalog.h"

namespace tw::assistant {

QString aiErrorText(const AiAnswer& answer, const std::optional<QString>& tooLong)
{
    const QString code = answer.error.value_or(QString());
    const l10n::AppLocalizations& t = l10n::tr();
    if (code == QLatin1String("too_long"))
        return tooLong ? *tooLong : t.assistantErrorTooLong();
    if (code == QLatin1String("network"))
        return t.assistantErrorNetwork();
    if (code == QLatin1String("unreadable"))
        return t.assistantErrorUnreadable();
    return t.assistantErrorUnavailable();
}

}
