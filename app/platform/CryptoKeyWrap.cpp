/*
 * Undoes the six wrapping rounds in reverse order, carrying an 8-byte check value through each
 * step, and returns the key only when that value comes out right.
 */
#include "platform/CryptoKeyWrap.h"

#include "platform/Crypto.h"

#include <cstring>

namespace tw {

std::optional<QByteArray> aesUnwrap(QByteArrayView kek, QByteArrayView wrapped)
{
    if (wrapped.size() % 8 != 0 || wrapped.size() < 24)
        return std::nullopt;
    // A wrapped key of 40 bytes has n = 4 blocks after the check value, so t runs from 24 down to
    // 1.
    const qsizetype n = wrapped.size() / 8 - 1;
    QByteArray r(wrapped.sliced(8).toByteArray());
    unsigned char block[16];
    unsigned char plain[16];
    std::memcpy(block, wrapped.data(), 8); // A
    AesCbc aes(kek);
    for (int j = 5; j >= 0; --j) {
        for (qsizetype i = n; i >= 1; --i) {
            quint64 t = quint64(n) * quint64(j) + quint64(i);
            // XORs t in big-endian order, its lowest byte into block[7].
            for (int b = 7; b >= 0; --b, t >>= 8)
                block[b] ^= static_cast<unsigned char>(t & 0xff);
            std::memcpy(block + 8, r.constData() + (i - 1) * 8, 8);
            // One CBC block under the zero IV is a plain AES block decryption.
            aes.decryptInto(QByteArrayView(reinterpret_cast<const char*>(block), 16), zeroIv(),
                            reinterpret_cast<char*>(plain));
            std::memcpy(block, plain, 8);
            std::memcpy(r.data() + (i - 1) * 8, plain + 8, 8);
        }
    }
    crypto::wipe(plain, sizeof plain);
    bool intact = true;
    // Compares all eight bytes without an early exit, so the time taken does not tell where a
    // mismatch lies.
    for (int b = 0; b < 8; ++b)
        intact &= block[b] == 0xA6;
    crypto::wipe(block, sizeof block);
    if (!intact) {
        wipe(r);
        return std::nullopt;
    }
    return r;
}

}
