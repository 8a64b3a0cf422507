/*
 * Walks the bytes one sequence at a time and stops at the first that is malformed or incomplete,
 * returning the index where it starts.
 */
#include "formats/Utf8.h"

namespace tw {

qsizetype validUtf8Prefix(QByteArrayView b)
{
    const auto* p = reinterpret_cast<const uchar*>(b.data());
    const qsizetype n = b.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        uchar lo = 0x80, hi = 0xBF;  // range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            // After E0 a second byte under A0 would be overlong; after ED one over 9F would make a
            // surrogate (ED A0 80 is U+D800).
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return i;
        }
        // Keeps the reads below in bounds: 61 C3 gives 1.
        if (i + len > n)
            return i;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return i;
        for (int k = 2; k < len; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return i;
        i += len;
    }
    return n;
}

}
