#pragma once

#include <QByteArrayView>

namespace tw {

// The length of the longest prefix of `bytes` that is well-formed UTF-8 (no overlong forms,
// surrogates or code points above U+10FFFF; a sequence cut off at the end is not part of it).
qsizetype validUtf8Prefix(QByteArrayView bytes);

inline bool isStrictUtf8(QByteArrayView bytes) { return validUtf8Prefix(bytes) == bytes.size(); }

}
