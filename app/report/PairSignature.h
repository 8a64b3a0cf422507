#pragma once

#include <QStringView>

#include <array>

namespace tw::report {

// The pairs of adjacent UTF-16 units a text holds, hashed into 4096 bits. A text whose signature
// lacks one of a needle's pairs cannot hold the needle; one that has them all may.
class PairSignature {
public:
    // The pairs of `text`, added.
    void add(QStringView text);
    static PairSignature of(QStringView text);
    // Every pair of `needle` is here (a needle of one unit has none).
    bool mayHold(const PairSignature& needle) const;

private:
    static constexpr int kWords = 4096 / 64;
    std::array<quint64, kWords> _words{};
};

}
