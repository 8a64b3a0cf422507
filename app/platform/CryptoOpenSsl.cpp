// OpenSSL libcrypto realisation of the primitives, for every system but Windows.
#ifndef _WIN32

#include "platform/CryptoPrimitives.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>

namespace tw::crypto {

namespace {

const EVP_CIPHER* cipherForKey(std::size_t keyLength)
{
    switch (keyLength) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: return nullptr;
    }
}

}

void pbkdf2(Prf prf, const unsigned char* password, std::size_t passwordLength, const unsigned char* salt,
            std::size_t saltLength, std::uint64_t iterations, unsigned char* out)
{
    if (iterations == 0 || iterations > INT_MAX || passwordLength > INT_MAX || saltLength > INT_MAX)
        check(kStatusInvalidParameter, "PBKDF2");
    const EVP_MD* md = prf == Prf::sha1 ? EVP_sha1() : EVP_sha256();
    static const unsigned char none = 0;
    const int ok = PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(passwordLength ? password : &none),
                                     int(passwordLength), saltLength ? salt : &none, int(saltLength),
                                     int(iterations), md, int(kDerivedKeySize), out);
    check(ok == 1 ? 0 : kStatusUnsuccessful, "PBKDF2");
}

struct AesCbcDecryptor::State {
    EVP_CIPHER_CTX* ctx = nullptr;
};

AesCbcDecryptor::AesCbcDecryptor(const unsigned char* key, std::size_t keyLength)
{
    const EVP_CIPHER* cipher = cipherForKey(keyLength);
    if (!cipher)
        check(kStatusInvalidParameter, "clé AES");
    _state = new State;
    _state->ctx = EVP_CIPHER_CTX_new();
    const bool ok = _state->ctx && EVP_DecryptInit_ex(_state->ctx, cipher, nullptr, key, nullptr) == 1
        && EVP_CIPHER_CTX_set_padding(_state->ctx, 0) == 1;
    if (!ok) {
        close();
        check(kStatusUnsuccessful, "clé AES");
    }
}

AesCbcDecryptor::~AesCbcDecryptor()
{
    close();
}

void AesCbcDecryptor::decrypt(const unsigned char* in, std::size_t length, const unsigned char* iv,
                              unsigned char* out)
{
    if (length == 0)
        return;
    checkBlockLength(length);
    if (!_state)
        check(kStatusInvalidParameter, "AES");
    // Re-initialising with only an IV keeps the expanded key.
    int produced = 0;
    int tail = 0;
    const bool ok = EVP_DecryptInit_ex(_state->ctx, nullptr, nullptr, nullptr, iv) == 1
        && EVP_DecryptUpdate(_state->ctx, out, &produced, in, int(length)) == 1
        && EVP_DecryptFinal_ex(_state->ctx, out + produced, &tail) == 1;
    check(ok ? 0 : kStatusUnsuccessful, "AES");
    checkResultLength(std::size_t(produced) + std::size_t(tail), length);
}

void AesCbcDecryptor::close()
{
    if (!_state)
        return;
    EVP_CIPHER_CTX_free(_state->ctx); // also clears the key schedule
    delete _state;
    _state = nullptr;
}

void wipe(void* data, std::size_t length)
{
    if (data && length)
        OPENSSL_cleanse(data, length);
}

void releaseThreadState() { OPENSSL_thread_stop(); }

}

#endif
