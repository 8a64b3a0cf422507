// Qt-free check of the Windows realisation of the crypto primitives: cross-compiled together with
// app/platform/Crypto_win.cpp and CryptoPrimitives.cpp by tst_crypto_win_build, and run where a
// Windows loader is at hand. Prints one line per failed check; exits 0 when every check passes.

#include "platform/CryptoPrimitives.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace tw::crypto;

namespace {

int failures = 0;

std::string hex(const unsigned char* p, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Takes digits two at a time and stops at a missing one, so an odd last digit is dropped; "0b1"
// gives the single byte 0x0b.
std::string unhex(const char* h)
{
    std::string out;
    for (std::size_t i = 0; h[i] && h[i + 1]; i += 2)
        out += char(std::stoi(std::string(h + i, 2), nullptr, 16));
    return out;
}

void expect(const char* what, const std::string& got, const std::string& want)
{
    if (got != want) {
        std::printf("FAIL %s: got %s, want %s\n", what, got.c_str(), want.c_str());
        ++failures;
    }
}

// The pointer stays valid only while the string lives and is not changed, so callers pass named
// strings or literals used within one call.
const unsigned char* u(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Takes a plain function pointer, so only lambdas without captures fit. Only Failure is turned
// into text; another exception type would end the probe.
std::string failureOf(void (*fn)())
{
    try {
        fn();
    } catch (const Failure& f) {
        return f.what();
    }
    return "(no error)";
}

}

int main()
{
    unsigned char out[32];
    // SHA-1 yields 20 bytes per PBKDF2 block, so filling 32 bytes also exercises the second block,
    // cut to 12 bytes.
    pbkdf2(Prf::sha1, u("password"), 8, u("salt"), 4, 4096, out);
    expect("pbkdf2 sha1", hex(out, 32), "4b007901b765489abead49d926f721d065a429c12e463f6c4cd79401085b03db");
    pbkdf2(Prf::sha256, u("password"), 8, u("salt"), 4, 1, out);
    expect("pbkdf2 sha256", hex(out, 32), "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");

    const std::string key = unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const std::string iv = unhex("000102030405060708090a0b0c0d0e0f");
    const std::string cipher = unhex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d");
    unsigned char plain[32];
    {
        AesCbcDecryptor aes(u(key), key.size());
        aes.decrypt(u(cipher), cipher.size(), u(iv), plain);
        expect("aes-256-cbc", hex(plain, 32), "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
        // The next call chains on the IV it is given: the second block alone, after the first.
        std::memset(plain, 0, sizeof plain);
        // CBC combines each decrypted block with the ciphertext block before it, so the first 16
        // bytes of cipher serve as IV for bytes 16 to 31.
        aes.decrypt(u(cipher) + 16, 16, u(cipher), plain);
        expect("chained block", hex(plain, 16), "ae2d8a571e03ac9c9eb76fac45af8e51");
        // Closing twice, followed by the destructor at the end of the scope, must do no harm.
        aes.close();
        aes.close();
    }

    expect("20-byte key", failureOf([] {
               const unsigned char k[20] = {};
               AesCbcDecryptor aes(k, sizeof k);
           }),
           "clé AES : erreur 0xc000000d");
    // The 16-byte key is valid, so the failure has to come from decrypt, which refuses a length
    // that is not a multiple of 16.
    expect("15 bytes", failureOf([] {
               const unsigned char k[16] = {};
               unsigned char buf[16] = {};
               AesCbcDecryptor aes(k, sizeof k);
               aes.decrypt(buf, 15, buf, buf);
           }),
           "taille de bloc AES invalide");

    if (failures == 0)
        std::printf("all checks passed\n");
    return failures == 0 ? 0 : 1;
}
