#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace tw {

// Runs `work(cuts[i], cuts[i + 1])` for each part: the first on this thread, each other on a thread
// of its own. Waits for all of them, then rethrows the first part's failure, if any.
void runParts(const std::vector<std::size_t>& cuts, const std::function<void(std::size_t, std::size_t)>& work);

// Runs `work(i)` for each i in [0, n), each on a thread of its own as runParts does.
void runEach(std::size_t n, const std::function<void(std::size_t)>& work);

// Runs `work(from, to)` over [0, n) in pieces of `piece` items (the last one shorter), which this
// thread and up to `threads - 1` others claim in turn: a thread held up (by a long piece, or by a
// busy machine) leaves the pieces it has not begun to the others. The others are threads kept for
// such calls, so a call starts none and waits for no helper that has not come: it returns once its
// pieces are done, after a failure with no further piece begun and the first failure rethrown.
void runPieces(std::size_t n, std::size_t piece, int threads, const std::function<void(std::size_t, std::size_t)>& work);

// Items per piece for a pass that does little for each: enough to outweigh claiming a piece, few
// enough that the pieces share out well.
inline constexpr std::size_t kPieceItems = 4096;

// Cuts [0, n) into `parts` parts of about equal size (none empty unless n is smaller).
std::vector<std::size_t> equalCuts(std::size_t n, int parts);

// How many parts a job worth spreading takes now: one, and one more for each core the machine
// leaves free, four at most.
int partsForThisMachine();

// How many threads share the pieces of an answer the window waits for (a search, a thread's
// layout) now: one, and one more for each core the machine leaves free, eight at most. On a machine
// without a free core the pieces would wait for a core while one thread finishes them.
int threadsForAnswers();

// Whether the machine leaves a core free now, beside the threads that run.
bool aCoreIsFree();

// The threads a job may take on `cores` cores while `runnable` threads (the caller among them) run
// or wait for one: the caller's, and one for each core left free, `most` at most. Without a count,
// a thread for each core. A machine whose load over the last minute (`loadAverage`, when known)
// took more cores leaves only those free: a count taken at one instant may fall between the bursts
// of a busy machine.
int threadsForFreeCores(int cores, std::optional<int> runnable, int most,
                        std::optional<double> loadAverage = std::nullopt);

// The cores this process may run on.
int coresOfThisProcess();

}
