/*
 * Puts Qt byte views in front of the pointer-and-length primitives and turns their Failure into
 * CryptoError, so callers see one exception type. AesCbc owns its decryptor until close or
 * destruction; decrypting data after close is refused as an invalid parameter.
 */
#include "platform/Crypto.h"

namespace tw {

namespace {

const unsigned char* bytes(QByteArrayView v)
{
    return reinterpret_cast<const unsigned char*>(v.data());
}

template <typename Fn>
auto translated(Fn&& fn)
{
    try {
        return fn();
    } catch (const crypto::Failure& f) {
        throw CryptoError(QString::fromUtf8(f.what()));
    }
}

}

QByteArray pbkdf2(Prf prf, QByteArrayView password, QByteArrayView salt, quint64 iterations)
{
    return translated([&] {
        QByteArray out(int(crypto::kDerivedKeySize), Qt::Uninitialized);
        crypto::pbkdf2(prf, bytes(password), std::size_t(password.size()), bytes(salt), std::size_t(salt.size()),
                       iterations, reinterpret_cast<unsigned char*>(out.data()));
        return out;
    });
}

AesCbc::AesCbc(QByteArrayView key)
{
    translated([&] {
        _decryptor = std::make_unique<crypto::AesCbcDecryptor>(bytes(key), std::size_t(key.size()));
        return 0;
    });
}

AesCbc::~AesCbc() = default;

void AesCbc::decryptInto(QByteArrayView data, QByteArrayView iv, char* out)
{
    translated([&] {
        // Empty data returns before the IV and the decryptor are looked at, so it succeeds even
        // after close.
        if (data.isEmpty())
            return 0;
        crypto::checkBlockLength(std::size_t(data.size()));
        if (iv.size() != qsizetype(crypto::kAesBlockSize) || !_decryptor)
            crypto::check(crypto::kStatusInvalidParameter, "AES");
        _decryptor->decrypt(bytes(data), std::size_t(data.size()), bytes(iv), reinterpret_cast<unsigned char*>(out));
        return 0;
    });
}

QByteArray AesCbc::decrypt(QByteArrayView data, QByteArrayView iv)
{
    if (data.isEmpty())
        return {};
    // The length is checked before a buffer of that size is allocated; decryptInto checks again
    // for those who call it directly.
    translated([&] {
        crypto::checkBlockLength(std::size_t(data.size()));
        return 0;
    });
    QByteArray out(data.size(), Qt::Uninitialized);
    decryptInto(data, iv, out.data());
    return out;
}

void AesCbc::close()
{
    _decryptor.reset();
}

void wipe(QByteArray& b)
{
    // A shared array is only let go: data() would detach it first, and the overwrite would hit the
    // fresh copy instead of the shared bytes.
    if (!b.isEmpty() && b.isDetached())
        crypto::wipe(b.data(), std::size_t(b.size()));
    b.clear();
}

}
