// libFuzzer target: the binary property list reader must only ever return a value or throw its
// format error, and every value it returns must be walkable.
#include "PlistWalk.h"
#include "formats/Plist.h"
#include "formats/PlistFormatError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        fuzz::walk(tw::parseBplist(bytes));
    } catch (const tw::PlistFormatError&) {
    }
    return 0;
}
