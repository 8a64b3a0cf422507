// Windows CNG realisation of the primitives: bcrypt.dll bound at run time by name.
#ifdef _WIN32

#include "platform/CryptoPrimitives.h"

#include <windows.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace tw::crypto {

namespace {

using Handle = void*;
using Status = LONG;

using OpenFn = Status(WINAPI*)(Handle*, const wchar_t*, const wchar_t*, ULONG);
using CloseAlgFn = Status(WINAPI*)(Handle, ULONG);
using Pbkdf2Fn = Status(WINAPI*)(Handle, unsigned char*, ULONG, unsigned char*, ULONG, ULONGLONG, unsigned char*,
                                 ULONG, ULONG);
using GenKeyFn = Status(WINAPI*)(Handle, Handle*, unsigned char*, ULONG, unsigned char*, ULONG, ULONG);
using DecryptFn = Status(WINAPI*)(Handle, unsigned char*, ULONG, void*, unsigned char*, ULONG, unsigned char*, ULONG,
                                  ULONG*, ULONG);
using DestroyKeyFn = Status(WINAPI*)(Handle);

constexpr ULONG kHmacFlag = 8; // BCRYPT_ALG_HANDLE_HMAC_FLAG
// CNG takes lengths as ULONG; a larger size_t would be cut short by the casts below, so callers
// compare with this first.
constexpr std::size_t kMaxUlong = 0xFFFFFFFFu;

// The entry points of bcrypt.dll, bound once per process; safe under concurrent first use.
struct Win {
    HMODULE lib = nullptr;
    OpenFn open = nullptr;
    CloseAlgFn closeAlg = nullptr;
    Pbkdf2Fn pbkdf2 = nullptr;
    GenKeyFn genKey = nullptr;
    DecryptFn decrypt = nullptr;
    DestroyKeyFn destroyKey = nullptr;
    // Text of the first binding failure; once it is set, every win() call throws it.
    std::string error;
};

// Stores one export in its slot. Only the first missing name is kept, since later failures find
// the error already set.
template <typename Fn>
bool bind(Win& w, Fn& slot, const char* name)
{
    slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(w.lib, name)));
    if (!slot && w.error.empty())
        w.error = std::string("bcrypt.dll : ") + name + " introuvable";
    return slot != nullptr;
}

// Gives the bound entry points or throws. Concurrent first callers wait in call_once until binding
// is done. The error is stored there and thrown outside, because an exception leaving call_once
// would make the next caller run the binding again.
const Win& win()
{
    static Win w;
    static std::once_flag once;
    std::call_once(once, [] {
        w.lib = LoadLibraryW(L"bcrypt.dll");
        if (!w.lib) {
            w.error = "bcrypt.dll introuvable";
            return;
        }
        bind(w, w.open, "BCryptOpenAlgorithmProvider");
        bind(w, w.closeAlg, "BCryptCloseAlgorithmProvider");
        bind(w, w.pbkdf2, "BCryptDeriveKeyPBKDF2");
        bind(w, w.genKey, "BCryptGenerateSymmetricKey");
        bind(w, w.decrypt, "BCryptDecrypt");
        bind(w, w.destroyKey, "BCryptDestroyKey");
    });
    if (!w.error.empty())
        throw Failure(w.error);
    return w;
}

void checkStatus(Status status, const char* operation)
{
    // The status is signed; the cast keeps its bits, so a negative one prints as c000000d rather
    // than with a sign. Any non-zero status throws, not just negative ones.
    check(static_cast<std::uint32_t>(status), operation);
}

// The caller owns the returned provider and must pass it to closeAlg. A failure names the label,
// as in "algorithme AES : erreur 0x...".
Handle openAlg(const wchar_t* name, const char* label, ULONG flags)
{
    Handle alg = nullptr;
    const std::string operation = std::string("algorithme ") + label;
    checkStatus(win().open(&alg, name, nullptr, flags), operation.c_str());
    return alg;
}

// Native memory holding a copy of the bytes; at least one byte, also for empty input.
struct NativeCopy {
    unsigned char* data = nullptr;
    std::size_t length = 0;

    // An empty input still gets one byte, so CNG receives a non-null pointer with length 0; memcpy
    // is skipped because the source may then be null.
    NativeCopy(const unsigned char* bytes, std::size_t n)
        : data(new unsigned char[n ? n : 1]), length(n)
    {
        if (n)
            std::memcpy(data, bytes, n);
    }
    ~NativeCopy()
    {
        wipe(data, length ? length : 1);
        delete[] data;
    }
    NativeCopy(const NativeCopy&) = delete;
    NativeCopy& operator=(const NativeCopy&) = delete;
};

}

void pbkdf2(Prf prf, const unsigned char* password, std::size_t passwordLength, const unsigned char* salt,
            std::size_t saltLength, std::uint64_t iterations, unsigned char* out)
{
    if (passwordLength > kMaxUlong || saltLength > kMaxUlong)
        check(kStatusInvalidParameter, "PBKDF2");
    // CNG derives in one call: a stop is seen only before it starts.
    if (derivationsStopped())
        throw Failure("PBKDF2 : interrompu");
    // CNG takes non-const pointers, so it works on copies. Their destructors wipe them on every
    // way out, exceptions included.
    NativeCopy pw(password, passwordLength);
    NativeCopy sa(salt, saltLength);
    // The key is derived here first, so a failed derivation leaves the caller's buffer untouched.
    unsigned char derived[kDerivedKeySize];
    const bool sha1 = prf == Prf::sha1;
    Handle alg = openAlg(sha1 ? L"SHA1" : L"SHA256", sha1 ? "SHA1" : "SHA256", kHmacFlag);
    const Status status = win().pbkdf2(alg, pw.data, ULONG(pw.length), sa.data, ULONG(sa.length), iterations, derived,
                                       ULONG(kDerivedKeySize), 0);
    // Closed before the status is looked at: the check may throw, and nothing else owns this
    // handle.
    win().closeAlg(alg, 0);
    try {
        checkStatus(status, "PBKDF2");
    } catch (...) {
        wipe(derived, sizeof derived);
        throw;
    }
    std::memcpy(out, derived, kDerivedKeySize);
    wipe(derived, sizeof derived);
}

// Everything one decryptor owns. The destructor frees memory only; the two CNG handles must
// already have been released by close().
struct AesCbcDecryptor::State {
    NativeCopy key;
    unsigned char* input = nullptr;
    unsigned char* output = nullptr;
    // CNG overwrites the IV buffer while it decrypts, so it gets this copy and the caller's const
    // iv stays as it was.
    unsigned char iv[kAesBlockSize] = {};
    ULONG resultLength = 0;
    Handle alg = nullptr;
    Handle keyHandle = nullptr;

    State(const unsigned char* k, std::size_t n)
        : key(k, n), input(new unsigned char[kAesBufferSize]), output(new unsigned char[kAesBufferSize])
    {
    }
    ~State()
    {
        // Only the output buffer holds plaintext; the input buffer holds ciphertext and is freed
        // as it is. The key copy wipes itself.
        wipe(output, kAesBufferSize);
        delete[] input;
        delete[] output;
    }
};

AesCbcDecryptor::AesCbcDecryptor(const unsigned char* key, std::size_t keyLength)
{
    if (keyLength > kMaxUlong)
        check(kStatusInvalidParameter, "clé AES");
    _state = new State(key, keyLength);
    try {
        // No chaining-mode property: the provider's default mode is CBC.
        _state->alg = openAlg(L"AES", "AES", 0);
        checkStatus(win().genKey(_state->alg, &_state->keyHandle, nullptr, 0, _state->key.data,
                                 ULONG(_state->key.length), 0),
                    "clé AES");
    } catch (...) {
        // A constructor that throws never gets its destructor run, so the handles and buffers
        // obtained so far are released here.
        close();
        throw;
    }
}

AesCbcDecryptor::~AesCbcDecryptor()
{
    close();
}

// Works through the internal buffers, so in and out may overlap. No chaining carries over between
// calls: for data beyond kAesBufferSize, the caller passes the last ciphertext block of one piece
// as the iv of the next.
void AesCbcDecryptor::decrypt(const unsigned char* in, std::size_t length, const unsigned char* iv,
                              unsigned char* out)
{
    // Comes before the state check, so an empty request succeeds even after close().
    if (length == 0)
        return;
    checkBlockLength(length);
    if (!_state)
        check(kStatusInvalidParameter, "AES");
    std::memcpy(_state->input, in, length);
    std::memcpy(_state->iv, iv, kAesBlockSize);
    // No padding information and no flags: CNG strips nothing, the caller removes PKCS#7 itself.
    checkStatus(win().decrypt(_state->keyHandle, _state->input, ULONG(length), nullptr, _state->iv,
                              ULONG(kAesBlockSize), _state->output, ULONG(length), &_state->resultLength, 0),
                "AES");
    // Checked before the copy, so out is written only when the full length was produced.
    checkResultLength(_state->resultLength, length);
    std::memcpy(out, _state->output, length);
}

// Releases the key before the provider it was made from, and both before the State that records
// them. Either handle may be null when the constructor failed halfway. A non-null one proves that
// binding succeeded, so win() has no error to throw here.
void AesCbcDecryptor::close()
{
    if (!_state)
        return;
    if (_state->keyHandle)
        win().destroyKey(_state->keyHandle);
    if (_state->alg)
        win().closeAlg(_state->alg, 0);
    delete _state;
    _state = nullptr;
}

void wipe(void* data, std::size_t length)
{
    if (data && length)
        SecureZeroMemory(data, length);
}

// CNG keeps no per-thread state.
void releaseThreadState() {}

}

#endif
