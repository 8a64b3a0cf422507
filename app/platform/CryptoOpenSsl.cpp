// OpenSSL libcrypto realisation of the primitives, for every system but Windows.
#ifndef _WIN32

#include "platform/CryptoPrimitives.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <openssl/params.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace tw::crypto {

namespace {

// Null for other lengths lets the constructor refuse the key before it allocates anything.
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

// Builds the key block by block: each block starts from a hash of the salt and the block number,
// then XORs in iterations - 1 further hashes, each taken over the one before. SHA1 gives 20 bytes,
// so a 32-byte key takes 20 from the first block and 12 from the second; with SHA256 one block is
// enough.
void pbkdf2(Prf prf, const unsigned char* password, std::size_t passwordLength, const unsigned char* salt,
            std::size_t saltLength, std::uint64_t iterations, unsigned char* out)
{
    if (iterations == 0 || iterations > INT_MAX || passwordLength > INT_MAX || saltLength > INT_MAX)
        check(kStatusInvalidParameter, "PBKDF2");
    if (derivationsStopped())
        throw Failure("PBKDF2 : interrompu");
    // The iterations are run here, not by PKCS5_PBKDF2_HMAC, so that a stop is seen between them.
    struct Mac {
        // Held in a struct so that its destructor wipes both hashes and frees the handles however
        // the function is left, also when a stop throws between iterations.
        EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        EVP_MAC_CTX* ctx = mac ? EVP_MAC_CTX_new(mac) : nullptr;
        unsigned char u[EVP_MAX_MD_SIZE] = {}, t[EVP_MAX_MD_SIZE] = {};
        ~Mac()
        {
            wipe(u, sizeof u);
            wipe(t, sizeof t);
            EVP_MAC_CTX_free(ctx);
            EVP_MAC_free(mac);
        }
    } m;
    // A writable array because the parameter constructor takes a non-const char*; "SHA1" fits in
    // the room of "SHA256".
    char digest[] = "SHA256";
    if (prf == Prf::sha1)
        std::strcpy(digest, "SHA1");
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    static const unsigned char none = 0;
    // An empty password is passed as a pointer to a dummy byte: a null key would mean keeping the
    // key already set, and there is none yet.
    if (!m.ctx || EVP_MAC_init(m.ctx, passwordLength ? password : &none, passwordLength, params) != 1)
        check(kStatusUnsuccessful, "PBKDF2");
    const std::size_t hashLength = EVP_MAC_CTX_get_mac_size(m.ctx);
    if (hashLength == 0 || hashLength > sizeof m.u)
        check(kStatusUnsuccessful, "PBKDF2");
    // Each step restarts the keyed MAC (no key given keeps the key) and hashes one input.
    auto step = [&](const unsigned char* a, std::size_t aLength, const unsigned char* b, std::size_t bLength) {
        std::size_t written = 0;
        if (EVP_MAC_init(m.ctx, nullptr, 0, nullptr) != 1 || EVP_MAC_update(m.ctx, a, aLength) != 1
            || (bLength && EVP_MAC_update(m.ctx, b, bLength) != 1)
            || EVP_MAC_final(m.ctx, m.u, &written, sizeof m.u) != 1 || written != hashLength)
            check(kStatusUnsuccessful, "PBKDF2");
    };
    for (std::size_t done = 0, block = 1; done < kDerivedKeySize; ++block) {
        // The block number is hashed as four big-endian bytes, so the first block appends 0, 0, 0,
        // 1 to the salt.
        const unsigned char index[4] = {static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
                                        static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
        step(saltLength ? salt : &none, saltLength, index, sizeof index);
        std::memcpy(m.t, m.u, hashLength);
        for (std::uint64_t i = 1; i < iterations; ++i) {
            // Looking only every 4096 iterations keeps the check cheap: with 10000 iterations it
            // happens at 4096 and 8192 in each block.
            if (i % 4096 == 0 && derivationsStopped())
                throw Failure("PBKDF2 : interrompu");
            // m.u is both input and output here, which works because the update has taken it in
            // before the final call overwrites it.
            step(m.u, hashLength, nullptr, 0);
            for (std::size_t k = 0; k < hashLength; ++k)
                m.t[k] ^= m.u[k];
        }
        const std::size_t n = std::min(hashLength, kDerivedKeySize - done);
        std::memcpy(out + done, m.t, n);
        done += n;
    }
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
    // Padding is turned off because the data is whole blocks; otherwise the last block would be
    // held back and checked as padding.
    const bool ok = _state->ctx && EVP_DecryptInit_ex(_state->ctx, cipher, nullptr, key, nullptr) == 1
        && EVP_CIPHER_CTX_set_padding(_state->ctx, 0) == 1;
    // Released by hand, since the destructor does not run for an object whose constructor throws.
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
    // Each call sets its own IV, so calls do not chain: to continue a stream, the caller passes
    // the last cipher block of the previous piece.
    const bool ok = EVP_DecryptInit_ex(_state->ctx, nullptr, nullptr, nullptr, iv) == 1
        && EVP_DecryptUpdate(_state->ctx, out, &produced, in, int(length)) == 1
        && EVP_DecryptFinal_ex(_state->ctx, out + produced, &tail) == 1;
    check(ok ? 0 : kStatusUnsuccessful, "AES");
    // Without padding the final call adds nothing, so the sum must equal the input length.
    checkResultLength(std::size_t(produced) + std::size_t(tail), length);
}

// Also called on a half-built state, whose null context the free function accepts; resetting the
// pointer makes a second call do nothing.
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
    // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is not
    // read again.
    if (data && length)
        OPENSSL_cleanse(data, length);
}

// Affects only the calling thread, so it must run on the thread that used the primitives.
void releaseThreadState() { OPENSSL_thread_stop(); }

}

#endif
