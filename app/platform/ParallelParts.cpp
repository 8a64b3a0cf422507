#include "platform/ParallelParts.h"

#include "platform/RunnableThreads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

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

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// The longest a thread looks for what it waits for before it sleeps.
constexpr std::int64_t kLongestLookNs = 2'000'000;

// Whether a kept thread's look for its next job pays: only while the machine has a core for each
// thread of ours that would look, beside the others' threads. On a busy machine the looks of idle
// helpers take turns from the very threads they wait for, and the helpers sleep at once. (The
// caller's look for its helpers' last pieces stays: it is one thread, and short.) Asked of the
// system every 100 ms at most.
class LookRule {
public:
    static LookRule& instance()
    {
        static LookRule rule;
        return rule;
    }

    bool pays() const { return pays_.load(std::memory_order_relaxed); }

    // `awake` of our threads run now, and `looking` would look.
    void check(std::size_t awake, std::size_t looking)
    {
        const std::int64_t now = nowNs();
        std::int64_t last = checked_.load(std::memory_order_relaxed);
        if (now - last < kEveryNs || !checked_.compare_exchange_strong(last, now))
            return;
        const std::optional<int> runnable = platform::runnableThreadsNow();
        if (!runnable) {
            pays_ = true;
            return;
        }
        const std::int64_t others = std::max<std::int64_t>(0, std::int64_t(*runnable) - std::int64_t(awake));
        pays_ = others + std::int64_t(looking) <= std::int64_t(cores_);
    }

private:
    static constexpr std::int64_t kEveryNs = 100'000'000;

    LookRule() = default;

    const unsigned cores_ = unsigned(coresOfThisProcess());
    std::atomic<std::int64_t> checked_ = std::numeric_limits<std::int64_t>::min() / 2;
    std::atomic<bool> pays_ = true;
};

// Looks for `done()` for up to `ns` (kLongestLookNs at most), without sleeping.
template <typename Done>
void lookFor(std::int64_t ns, Done done)
{
    const std::int64_t until = nowNs() + std::min(ns, kLongestLookNs);
    while (!done() && nowNs() < until)
        for (int spin = 0; spin < 64 && !done(); ++spin)
            relax();
}

// One call of runPieces: its pieces, claimed in turn by the caller and by any helper that comes.
struct PieceJob {
    std::size_t n = 0;
    std::size_t piece = 1;
    std::size_t pieces = 0;
    const std::function<void(std::size_t, std::size_t)>* work = nullptr;
    std::atomic<std::size_t> next = 0;
    std::atomic<std::size_t> finished = 0;
    std::atomic<bool> failed = false;
    std::mutex failureLock;
    std::exception_ptr failure;

    // `work` is only reached for a piece claimed before the last one finished, so while the caller
    // still waits; a helper that comes later finds nothing to claim. Gives this thread's time per
    // piece.
    std::int64_t claim()
    {
        const std::int64_t start = nowNs();
        std::size_t ran = 0;
        for (std::size_t p = next++; p < pieces; p = next++, ++ran) {
            if (!failed) {
                try {
                    (*work)(p * piece, std::min(n, (p + 1) * piece));
                } catch (...) {
                    const std::lock_guard<std::mutex> hold(failureLock);
                    if (!failure)
                        failure = std::current_exception();
                    failed = true;
                }
            }
            if (++finished == pieces)
                finished.notify_all();
        }
        return ran ? (nowNs() - start) / std::int64_t(ran) : 0;
    }

    // The pieces left are the helpers' last ones, each about as long as one of the caller's: the
    // caller looks for their end that long before it sleeps, since a woken thread may wait long for
    // its turn on a busy machine.
    void waitForPieces(std::int64_t perPiece)
    {
        lookFor(perPiece, [this] { return finished == pieces; });
        for (std::size_t f = finished; f != pieces; f = finished)
            finished.wait(f);
    }
};

// Threads kept for the calls of runPieces, so that a call starts none: each offered job is taken
// by as many helpers as it asks, whenever they are free. A helper looks for a new job a little
// while before it sleeps, while such a look pays: the calls of one answer come close together, and
// waking a sleeping thread costs more than the look.
class PieceCrew {
public:
    static PieceCrew& instance()
    {
        static PieceCrew crew;
        return crew;
    }

    void offer(const std::shared_ptr<PieceJob>& job, std::size_t helpers)
    {
        std::size_t sleeping = 0;
        std::size_t awake = 0;
        std::size_t serving = 0;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            while (threads_.size() < std::min(helpers, kMostHelpers))
                threads_.emplace_back([this] { serve(); });
            for (std::size_t h = 0; h < helpers; ++h)
                tickets_.push_back(job);
            waiting_ += helpers;
            sleeping = sleeping_;
            awake = threads_.size() - sleeping_;
            serving = std::min(helpers, threads_.size());
        }
        // The caller and its helpers, all at work or looking from now on.
        LookRule::instance().check(awake + 1, serving + 1);
        if (sleeping == 0)
            return;
        if (helpers == 1)
            wake_.notify_one();
        else
            wake_.notify_all();
    }

    ~PieceCrew()
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    // Helpers looking for a job: they run, but give their core to whatever comes.
    std::size_t looking() const { return looking_.load(std::memory_order_relaxed); }

private:
    static constexpr std::size_t kMostHelpers = 64;

    PieceCrew() = default;

    std::shared_ptr<PieceJob> nextJob()
    {
        if (LookRule::instance().pays()) {
            ++looking_;
            lookFor(kLongestLookNs, [this] { return waiting_ != 0 || stopping_; });
            --looking_;
        }
        std::unique_lock<std::mutex> hold(lock_);
        ++sleeping_;
        wake_.wait(hold, [this] { return stopping_ || !tickets_.empty(); });
        --sleeping_;
        if (stopping_)
            return nullptr;
        std::shared_ptr<PieceJob> job = std::move(tickets_.front());
        tickets_.pop_front();
        --waiting_;
        return job;
    }

    void serve()
    {
        while (std::shared_ptr<PieceJob> job = nextJob())
            job->claim();
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<PieceJob>> tickets_;
    std::atomic<std::size_t> waiting_ = 0;  // tickets not yet taken, read without the lock
    std::atomic<std::size_t> looking_ = 0;
    std::size_t sleeping_ = 0;
    std::vector<std::thread> threads_;
    std::atomic<bool> stopping_ = false;
};

// The threads to take now, asked of the system every 10 ms at most: a keystroke's passes come
// close together.
int threadsNow(int most)
{
    static const int cores = coresOfThisProcess();
    static std::atomic<std::int64_t> checked = std::numeric_limits<std::int64_t>::min() / 2;
    static std::atomic<int> free = cores;  // the threads the last check allowed, `most` aside
    const std::int64_t now = nowNs();
    std::int64_t last = checked.load(std::memory_order_relaxed);
    if (now - last >= 10'000'000 && checked.compare_exchange_strong(last, now)) {
        std::optional<int> runnable = platform::runnableThreadsNow();
        // Our helpers that only look for a job leave their core to the next one.
        if (runnable)
            *runnable -= int(PieceCrew::instance().looking());
        double average[1] = {0};
        const std::optional<double> load =
            getloadavg(average, 1) == 1 ? std::optional<double>(average[0]) : std::nullopt;
        free = threadsForFreeCores(cores, runnable, cores, load);
    }
    return std::min(free.load(std::memory_order_relaxed), std::max(1, most));
}

}

void runPieces(std::size_t n, std::size_t piece, int threads, const std::function<void(std::size_t, std::size_t)>& work)
{
    auto job = std::make_shared<PieceJob>();
    job->n = n;
    job->piece = std::max<std::size_t>(piece, 1);
    job->pieces = (n + job->piece - 1) / job->piece;
    job->work = &work;
    if (job->pieces == 0)
        return;
    const std::size_t helpers = std::min<std::size_t>(std::size_t(std::max(threads, 1)), job->pieces) - 1;
    if (helpers > 0)
        PieceCrew::instance().offer(job, helpers);
    const std::int64_t perPiece = job->claim();
    job->waitForPieces(perPiece);
    if (job->failure)
        std::rethrow_exception(job->failure);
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

int threadsForFreeCores(int cores, std::optional<int> runnable, int most, std::optional<double> loadAverage)
{
    const int top = std::max(1, std::min(cores, most));
    if (!runnable)
        return top;
    int taken = std::max(*runnable, 1);
    if (loadAverage)
        taken = std::max(taken, int(std::lround(*loadAverage)));
    return std::clamp(1 + cores - taken, 1, top);
}

int coresOfThisProcess()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
#endif
    return int(std::max(1u, std::thread::hardware_concurrency()));
}


bool aCoreIsFree()
{
    return threadsNow(2) > 1;
}

int partsForThisMachine()
{
    return threadsNow(4);
}

int threadsForAnswers()
{
    return threadsNow(8);
}

}
