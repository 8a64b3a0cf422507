#include "platform/ParallelParts.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <exception>
#include <thread>

namespace tw {

void runParts(const std::vector<std::size_t>& cuts, const std::function<void(std::size_t, std::size_t)>& work)
{
    if (cuts.size() < 2)
        return;
    const std::size_t parts = cuts.size() - 1;
    std::vector<std::exception_ptr> failures(parts);
    auto run = [&](std::size_t p) {
        try {
            work(cuts[p], cuts[p + 1]);
        } catch (...) {
            failures[p] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(parts - 1);
    for (std::size_t p = 1; p < parts; ++p)
        helpers.emplace_back(run, p);
    run(0);
    for (std::thread& t : helpers)
        t.join();
    for (const std::exception_ptr& f : failures)
        if (f)
            std::rethrow_exception(f);
}

void runEach(std::size_t n, const std::function<void(std::size_t)>& work)
{
    if (n == 0)
        return;
    runParts(equalCuts(n, int(n)), [&](std::size_t i, std::size_t) { work(i); });
}

void runPieces(std::size_t n, std::size_t piece, int threads, const std::function<void(std::size_t, std::size_t)>& work)
{
    piece = std::max<std::size_t>(piece, 1);
    const std::size_t pieces = (n + piece - 1) / piece;
    const std::size_t helpers = std::min<std::size_t>(std::size_t(std::max(threads, 1)), pieces);
    if (helpers == 0)
        return;
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> failed = false;
    std::exception_ptr failure;
    std::mutex failureLock;
    auto claim = [&] {
        for (std::size_t p = next++; p < pieces && !failed; p = next++) {
            try {
                work(p * piece, std::min(n, (p + 1) * piece));
            } catch (...) {
                const std::lock_guard<std::mutex> hold(failureLock);
                if (!failure)
                    failure = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> others;
    others.reserve(helpers - 1);
    for (std::size_t t = 1; t < helpers; ++t)
        others.emplace_back(claim);
    claim();
    for (std::thread& t : others)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

std::vector<std::size_t> equalCuts(std::size_t n, int parts)
{
    const std::size_t k = std::max<std::size_t>(1, std::min<std::size_t>(std::size_t(std::max(parts, 1)), n));
    std::vector<std::size_t> cuts;
    cuts.reserve(k + 1);
    for (std::size_t p = 0; p <= k; ++p)
        cuts.push_back(n * p / k);
    return cuts;
}

int partsForThisMachine()
{
    return int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 4));
}

}
