#include "formats/QueryAbort.h"

#include "l10n/Catalog.h"

namespace tw {

QString QueryTooLong::text() const { return l10n::tr().reportQueryTooLong(); }

}
