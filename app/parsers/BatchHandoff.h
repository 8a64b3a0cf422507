#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace tw {

// Hands batches from one producing thread to one consuming thread, holding at most `depth` of them,
// so that stepping a query and building records from its rows overlap.
template <class Batch>
class BatchHandoff {
public:
    explicit BatchHandoff(size_t depth = 4) : _depth(depth) {}

    // Waits for room; false when the consumer has stopped (the batch is dropped).
    bool push(Batch&& batch)
    {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [&] { return _stopped || _queue.size() < _depth; });
        if (_stopped)
            return false;
        _queue.push_back(std::move(batch));
        _changed.notify_all();
        return true;
    }

    // The next batch; none once the producer has closed and every batch was taken.
    std::optional<Batch> pop()
    {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [&] { return _closed || !_queue.empty(); });
        if (_queue.empty())
            return std::nullopt;
        Batch batch = std::move(_queue.front());
        _queue.pop_front();
        _changed.notify_all();
        return batch;
    }

    // A batch the consumer is done with, for the producer to fill again: its buffers are already
    // the size a batch needs, and their pages are already there.
    void giveBack(Batch&& batch)
    {
        std::lock_guard lock(_mutex);
        if (_spare.size() < _depth)
            _spare.push_back(std::move(batch));
    }

    // A batch given back, if any.
    std::optional<Batch> takeBack()
    {
        std::lock_guard lock(_mutex);
        if (_spare.empty())
            return std::nullopt;
        Batch batch = std::move(_spare.back());
        _spare.pop_back();
        return batch;
    }

    // The producer has no more batches (also after a failure).
    void close()
    {
        std::lock_guard lock(_mutex);
        _closed = true;
        _changed.notify_all();
    }

    // The consumer takes no more: pending and later batches are dropped.
    void stop()
    {
        std::lock_guard lock(_mutex);
        _stopped = true;
        _queue.clear();
        _spare.clear();
        _changed.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<Batch> _queue;
    std::vector<Batch> _spare;
    size_t _depth;
    bool _closed = false;
    bool _stopped = false;
};

}
