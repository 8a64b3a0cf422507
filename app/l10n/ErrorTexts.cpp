// The catalog texts of the error types of the folders below the catalog (errors/, platform/), which
// cannot include it themselves.
#include "errors/FileSystemError.h"
#include "l10n/Catalog.h"
#include "platform/Crypto.h"

namespace tw {

QString FileSystemError::text() const { return l10n::tr().reportFileFailed(); }

QString FolderUnreadableError::text() const { return l10n::tr().homeFolderUnreadable(path()); }

QString CryptoError::text() const { return l10n::tr().reportDecryptFailed(); }

}
