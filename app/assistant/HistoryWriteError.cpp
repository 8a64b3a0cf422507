/*
 * Gives the error its translated text, the same whichever step failed.
 */
#include "assistant/HistoryWriteError.h"

#include "l10n/Catalog.h"

namespace tw::assistant {

QString HistoryWriteError::text() const
{
    return l10n::tr().assistantHistoryNotSaved();
}

}
