/*
 * Marks each hashed pair of neighbouring units in a byte table, packs that table into 64 words,
 * and compares two signatures word by word.
 */
#include "report/PairSignature.h"

#include <cstring>

namespace tw::report {

namespace {

quint32 pairBit(char16_t a, char16_t b)
{
    // The shift leaves the top 12 of 32 bits, so the result is 0 to 4095 and fits _seen.
    return ((quint32(a) * 0x9E3779B1u) ^ (quint32(b) * 0x85EBCA6Bu)) >> 20;
}

}

void PairSignature::Builder::add(QStringView text)
{
    const char16_t* p = text.utf16();
    for (qsizetype i = 1; i < text.size(); ++i)
        _seen[pairBit(p[i - 1], p[i])] = 1;
}

PairSignature PairSignature::Builder::take()
{
    // Eight bytes of 0 or 1 at a time: the multiplication gathers their low bits in its top byte.
    PairSignature s;
    for (int w = 0; w < kWords; ++w) {
        quint64 bits = 0;
        for (int k = 0; k < 8; ++k) {
            quint64 eight;
            std::memcpy(&eight, _seen.data() + w * 64 + k * 8, sizeof eight);
            // On a little-endian machine byte j lands in bit j: hash 70 is word 1, k 0, byte 6,
            // hence bit 6 of that word.
            bits |= ((eight * 0x0102040810204080ull) >> 56) << (k * 8);
        }
        s._words[size_t(w)] = bits;
    }
    _seen.fill(0);
    return s;
}

PairSignature PairSignature::of(QStringView text)
{
    Builder b;
    b.add(text);
    return b.take();
}

bool PairSignature::mayHold(const PairSignature& needle) const
{
    quint64 missing = 0;
    for (int w = 0; w < kWords; ++w)
        missing |= needle._words[size_t(w)] & ~_words[size_t(w)];
    return missing == 0;
}

}
