/*
 * Counts the slots held; every callback that runs owes one release.
 */
#include "media/ThumbnailSlots.h"

namespace tw::media {

void ThumbnailSlots::acquire(std::function<void()> start)
{
    if (_holding >= _limit) {
        _waiting.push_back(std::move(start));
        return;
    }
    ++_holding;
    start();
}

void ThumbnailSlots::release()
{
    if (!_waiting.empty()) {
        std::function<void()> next = std::move(_waiting.back());
        // Removed before it runs, since the callback may itself call acquire or release.
        _waiting.pop_back();
        next();
        return;
    }
    --_holding;
}

}
