#pragma once

#include "platform/CryptoPrimitives.h"
#include "errors/Error.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace tw {

// A failed cryptographic operation; the message is a short French diagnostic, the text the
// catalog's (defined with the catalog).
class CryptoError : public Error {
    TW_ERROR_TYPE(CryptoError, "CryptoError")
public:
    using Error::Error;
    QString text() const override;
};

using crypto::Prf;

// The 16 zero bytes that start the CBC chain of every backup file.
inline const QByteArray& zeroIv()
{
    static const QByteArray iv(int(crypto::kAesBlockSize), '\0');
    return iv;
}

// PBKDF2 with HMAC-SHA1 or HMAC-SHA256; returns 32 bytes. Throws CryptoError.
QByteArray pbkdf2(Prf prf, QByteArrayView password, QByteArrayView salt, quint64 iterations);

// One AES-CBC decryptor over one key (16, 24 or 32 bytes). Throws CryptoError, also from the
// constructor ("clé AES : erreur 0x…"). Belongs to one thread; released on destruction or close().
class AesCbc {
public:
    explicit AesCbc(QByteArrayView key);
    ~AesCbc();
    AesCbc(const AesCbc&) = delete;
    AesCbc& operator=(const AesCbc&) = delete;

    // Plain bytes of the same length as data: whole blocks, at most crypto::kAesBufferSize.
    QByteArray decrypt(QByteArrayView data, QByteArrayView iv);
    // The same into out, which holds data.size() bytes.
    void decryptInto(QByteArrayView data, QByteArrayView iv, char* out);
    void close();

private:
    std::unique_ptr<crypto::AesCbcDecryptor> _decryptor;
};

// Overwrites the bytes of an unshared array and empties it.
void wipe(QByteArray& bytes);

// Held by a worker job that may use the primitives: releases the thread's crypto library state when
// the job ends, so pool threads that outlive it hold none.
class CryptoThreadScope {
public:
    CryptoThreadScope() = default;
    ~CryptoThreadScope() { crypto::releaseThreadState(); }
    CryptoThreadScope(const CryptoThreadScope&) = delete;
    CryptoThreadScope& operator=(const CryptoThreadScope&) = delete;
};

}
