#pragma once

namespace tw {

// While one lives, large freed buffers stay in the process heap instead of going back to the system
// at once. The PDF writer allocates and frees two buffers of 10 MB for every page; returning them
// each time costs more than drawing the page. Afterwards the heap is trimmed and the usual
// thresholds come back. Nothing on platforms whose allocator keeps such buffers anyway.
class HeapRetention {
public:
    HeapRetention();
    ~HeapRetention();
    HeapRetention(const HeapRetention&) = delete;
    HeapRetention& operator=(const HeapRetention&) = delete;
};

}
