#pragma once

#include <functional>
#include <vector>

namespace tw::media {

// At most `limit` conversions hold a slot; the others wait on a stack, so the request that
// queued last is served first (the thumbnails the user looks at now).
class ThumbnailSlots {
public:
    explicit ThumbnailSlots(int limit = 4) : _limit(limit) {}

    // Runs `start` at once when a slot is free, else when one is handed over to it.
    void acquire(std::function<void()> start);
    // Hands the slot to the newest waiter, or frees it.
    void release();

    int holding() const { return _holding; }
    int waiting() const { return int(_waiting.size()); }

private:
    int _limit;
    int _holding = 0;
    std::vector<std::function<void()>> _waiting;
};

}
