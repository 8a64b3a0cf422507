/*
 * Gives unreadable property lists one catalogue text, whatever diagnostic they carry.
 */
#include "formats/PlistFormatError.h"

#include "l10n/Catalog.h"

namespace tw {

QString PlistFormatError::text() const
{
    return l10n::tr().reportUnreadablePlist();
}

}
