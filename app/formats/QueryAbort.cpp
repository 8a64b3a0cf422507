/*
 * Fetches the catalogue text at each call for three kinds of ReadAborted.
 */
#include "formats/QueryAbort.h"

#include "l10n/Catalog.h"

namespace tw {

QString QueryTooLong::text() const { return l10n::tr().reportQueryTooLong(); }

QString NotATable::text() const { return l10n::tr().reportNotATable(); }

QString TooMuchData::text() const { return l10n::tr().reportTooMuchData(); }

}
