#pragma once

#include <cstddef>
#include <vector>

namespace tw {

// Asks the system to back a large buffer with huge pages where it can, so that filling it takes far
// fewer page faults. A hint only: nothing happens on systems or buffers where it does not apply.
void preferHugePages(const void* data, std::size_t bytes);

// Has the system back a large buffer with memory on a thread of its own, ahead of the thread that
// fills it: that one then finds its pages there instead of waiting for each on first touch. Only
// the mapping is made; the buffer's bytes are left as they are, so the buffer may be in use (or
// freed) meanwhile. Nothing happens where the system cannot do it.
void populateAhead(const void* data, std::size_t bytes);

// Reserves room for n elements, hints huge pages for it and has its memory made ready ahead.
template <typename T>
void reserveLarge(std::vector<T>& v, std::size_t n)
{
    v.reserve(n);
    preferHugePages(v.data(), v.capacity() * sizeof(T));
    populateAhead(v.data(), v.capacity() * sizeof(T));
}

}
