/*
 * Keeps the process-wide stop flag for key derivations and turns a bad status or length into a
 * Failure.
 */
#include "platform/CryptoPrimitives.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace tw::crypto {

namespace {

std::atomic<bool> stopped{false};

}

void stopDerivations() { stopped = true; }

bool derivationsStopped() { return stopped.load(std::memory_order_relaxed); }

void check(std::uint32_t status, const char* operation)
{
    if (status == 0)
        return;
    // A 32-bit status needs at most eight hex digits, so it fits: 0xC000000D prints as c000000d.
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(status));
    throw Failure(std::string(operation) + " : erreur 0x" + hex);
}

void checkBlockLength(std::size_t length)
{
    // Zero passes, being a whole number of blocks.
    if (length % kAesBlockSize != 0 || length > kAesBufferSize)
        throw Failure("taille de bloc AES invalide");
}

void checkResultLength(std::size_t produced, std::size_t expected)
{
    if (produced != expected)
        throw Failure("AES : taille inattendue");
}

}
