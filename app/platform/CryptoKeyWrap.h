#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace tw {

// RFC 3394 AES key unwrap with the default initial value (eight 0xA6 bytes). None when the wrapped
// key is not whole 8-byte blocks of at least 24 bytes, or fails the integrity check. Throws
// CryptoError when the key-encryption key is unusable.
std::optional<QByteArray> aesUnwrap(QByteArrayView kek, QByteArrayView wrapped);

}
