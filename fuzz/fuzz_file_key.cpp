// libFuzzer target: a file's keyed-archive metadata blob (the `file` column of Manifest.db) gives
// its protection class and wrapped key, none, or a property-list error.
#include "crypto/DecryptedCacheCopy.h"
#include "formats/PlistFormatError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        if (const auto info = tw::fileKeyInfo(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
            (void)(info->protectionClass + info->wrappedKey.size());
    } catch (const tw::Error&) {
    }
    return 0;
}
