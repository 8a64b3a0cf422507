#include "platform/HugePages.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#endif

namespace tw {

void preferHugePages(const void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    if (!data || bytes < kHuge)
        return;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = (std::uintptr_t(data) + page - 1) & ~(page - 1);
    const auto end = (std::uintptr_t(data) + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void populateAhead(const void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (!data || bytes < (std::size_t(2) << 20))
        return;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = (std::uintptr_t(data) + page - 1) & ~(page - 1);
    const auto end = (std::uintptr_t(data) + bytes) & ~(page - 1);
    if (end <= begin)
        return;
    // Detached: it only asks for mappings, which is harmless on a range freed or reused meanwhile
    // (the call then fails or maps pages someone else will write). In chunks, so that it stops at
    // the first range that is gone.
    std::thread([begin, end] {
        constexpr std::size_t kChunk = std::size_t(16) << 20;
        for (std::uintptr_t at = begin; at < end; at += kChunk) {
            const std::size_t n = std::min<std::size_t>(kChunk, end - at);
            if (madvise(reinterpret_cast<void*>(at), n, MADV_POPULATE_WRITE) != 0)
                return;
        }
    }).detach();
#else
    (void)data;
    (void)bytes;
#endif
}

}
