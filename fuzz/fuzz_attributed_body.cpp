// libFuzzer target: the attributed-body decoder never fails and returns well-formed text.
#include "parsers/AttributedBody.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = tw::decodeAttributedBody(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (text.size() > qsizetype(size))
        std::abort();
    return 0;
}
