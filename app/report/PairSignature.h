#pragma once

#include <QStringView>

#include <array>

namespace tw::report {

// The pairs of adjacent UTF-16 units a text holds, hashed into 4096 bits. A text whose signature
// lacks one of a needle's pairs cannot hold the needle; one that has them all may.
class PairSignature {
public:
    static PairSignature of(QStringView text);
    // Every pair of `needle` is here (a needle of one unit has none).
    bool mayHold(const PairSignature& needle) const;

    // Gathers the pairs of many texts, a byte for each bit: plain stores, none waiting for the one
    // before.
    class Builder {
    public:
        // The pairs of `text` (none across two texts).
        void add(QStringView text);
        // The signature of the texts added since the last one; starts afresh.
        PairSignature take();

    private:
        std::array<quint8, 4096> _seen{};
    };

private:
    static constexpr int kWords = 4096 / 64;
    std::array<quint64, kWords> _words{};
};

}
