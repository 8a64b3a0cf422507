#pragma once

#include <cstddef>
#include <vector>

namespace tw {

// Asks the system to back a large buffer with huge pages where it can, so that filling it takes far
// fewer page faults. A hint only: nothing happens on systems or buffers where it does not apply.
void preferHugePages(const void* data, std::size_t bytes);

// Reserves room for n elements and hints huge pages for it.
template <typename T>
void reserveLarge(std::vector<T>& v, std::size_t n)
{
    v.reserve(n);
    preferHugePages(v.data(), v.capacity() * sizeof(T));
}

}
