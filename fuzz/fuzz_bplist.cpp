// libFuzzer target: the binary property list reader must only ever return a value or throw its
// format error, and every value it returns must be walkable.
#include "formats/Plist.h"
#include "formats/PlistFormatError.h"

#include <vector>

namespace {

void walk(const tw::PlistValue& v, std::vector<tw::PlistValue>& path, long& budget)
{
    if (--budget < 0)
        return;
    for (const auto& open : path)
        if (open.isSameAs(v))
            return;
    (void)v.textForm();
    (void)v.toDate().toIsoUtc();
    if (!v.isList() && !v.isMap())
        return;
    path.push_back(v);
    for (qsizetype i = 0; i < v.size(); ++i)
        walk(v.isList() ? v.at(i) : v.valueAt(i), path, budget);
    path.pop_back();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const tw::PlistValue v = tw::parseBplist(bytes);
        std::vector<tw::PlistValue> path;
        long budget = 100000;
        walk(v, path, budget);
    } catch (const tw::PlistFormatError&) {
    }
    return 0;
}
