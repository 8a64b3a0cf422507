#pragma once

// The two cryptographic primitives of encrypted backups, free of Qt so that every realisation
// (OpenSSL here, Windows CNG in Crypto_win.cpp) builds on its own. Texts are UTF-8.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace tw::crypto {

enum class Prf { sha1, sha256 };

inline constexpr std::size_t kAesBlockSize = 16;
inline constexpr std::size_t kAesBufferSize = 4 * 1024 * 1024;
inline constexpr std::size_t kDerivedKeySize = 32;

// Status codes a realisation without CNG reports, so that texts read the same everywhere.
inline constexpr std::uint32_t kStatusUnsuccessful = 0xC0000001u;
inline constexpr std::uint32_t kStatusInvalidParameter = 0xC000000Du;

// A failed primitive; what() is the message of the CryptoError that the caller sees.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws "<operation> : erreur 0x<status in lower-case hex>" unless status is 0.
void check(std::uint32_t status, const char* operation);
// Throws "taille de bloc AES invalide" unless length is whole blocks that fit the buffers.
void checkBlockLength(std::size_t length);
// Throws "AES : taille inattendue" unless the primitive produced as many bytes as it was given.
void checkResultLength(std::size_t produced, std::size_t expected);

// PBKDF2 with HMAC of prf, 32 bytes written to out. Throws "PBKDF2 : interrompu" once
// stopDerivations() was called, also in the middle of a derivation where the realisation allows.
void pbkdf2(Prf prf, const unsigned char* password, std::size_t passwordLength, const unsigned char* salt,
            std::size_t saltLength, std::uint64_t iterations, unsigned char* out);

// The program is quitting: running derivations end early and later ones fail at once, so that an
// iteration count taken from a backup never keeps the process alive.
void stopDerivations();
bool derivationsStopped();

// AES-CBC decryption of whole blocks under one key (16, 24 or 32 bytes); no padding is removed.
// Belongs to one thread.
class AesCbcDecryptor {
public:
    AesCbcDecryptor(const unsigned char* key, std::size_t keyLength);
    ~AesCbcDecryptor();
    AesCbcDecryptor(const AesCbcDecryptor&) = delete;
    AesCbcDecryptor& operator=(const AesCbcDecryptor&) = delete;

    // Decrypts length bytes (checkBlockLength) of in into out, starting from the 16-byte iv.
    void decrypt(const unsigned char* in, std::size_t length, const unsigned char* iv, unsigned char* out);
    // Releases the key and every buffer; safe to call twice.
    void close();

private:
    struct State;
    State* _state = nullptr;
};

// Overwrites memory in a way the compiler keeps.
void wipe(void* data, std::size_t length);

// Releases the calling thread's state in the crypto library (OpenSSL keeps an error queue per
// thread). Every worker job that may use the primitives calls it before it ends; a later use on the
// same thread starts afresh.
void releaseThreadState();

}
