/*
 * Counts living holders, so overlapping ones set the glibc thresholds once and the last restores
 * them.
 */
#include "platform/HeapRetention.h"

#include <atomic>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tw {

namespace {

std::atomic<int> retainers{0};

}

HeapRetention::HeapRetention()
{
#if defined(__GLIBC__)
    if (retainers++ == 0) {
        // Blocks under 32 MB now come from the heap, not from mappings of their own.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    }
#endif
}

HeapRetention::~HeapRetention()
{
#if defined(__GLIBC__)
    if (--retainers == 0) {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        malloc_trim(0);
    }
#endif
}

}
