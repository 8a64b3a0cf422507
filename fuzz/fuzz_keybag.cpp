// libFuzzer target: Manifest.plist (binary or XML), the keybag inside it and a file's keyed-archive
// key information must only ever give a value or throw one of the application's errors.
#include "crypto/DecryptedCacheCopy.h"
#include "crypto/Keybag.h"
#include "crypto/KeybagUnlock.h"

namespace {

void walk(const tw::Keybag& bag)
{
    (void)bag.integer("ITER");
    (void)bag.integer("DPIC");
    (void)bag.attribute("SALT");
    for (const tw::KeybagEntry& e : bag.entries)
        (void)(e.protectionClass() + e.wrapFlags() + (e.wpky ? e.wpky->size() : 0));
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    walk(tw::Keybag::parse(bytes));
    try {
        const tw::ManifestPlistKeys keys = tw::parseManifestPlist(bytes);
        walk(tw::Keybag::parse(keys.keybag));
    } catch (const tw::Error&) {
    }
    try {
        if (const auto info = tw::fileKeyInfo(bytes))
            (void)info->wrappedKey.size();
    } catch (const tw::Error&) {
    }
    return 0;
}
