/*
 * Takes the number of runnable threads from the kernel's load-average line; a missing file or text
 * of another shape gives no value, not zero.
 */
#include "platform/RunnableThreads.h"

#include <charconv>
#include <cstdio>

namespace tw::platform {

std::optional<int> runnableThreadsIn(std::string_view text)
{
    // Three averages, then "runnable/all".
    std::size_t at = 0;
    // Each round steps over one field and the spaces after it: in "0.52 0.58 0.59 3/467 12345"
    // three rounds leave `at` on the 3.
    for (int field = 0; field < 3; ++field) {
        at = text.find(' ', at);
        if (at == std::string_view::npos)
            return std::nullopt;
        at = text.find_first_not_of(' ', at);
        if (at == std::string_view::npos)
            return std::nullopt;
    }
    int runnable = 0;
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data() + at, end, runnable);
    // The end is tested before `*next` is read, because the text has no terminator.
    if (error != std::errc() || next == end || *next != '/' || runnable < 0)
        return std::nullopt;
    return runnable;
}

std::optional<int> runnableThreadsNow()
{
#if defined(__linux__)
    std::FILE* f = std::fopen("/proc/loadavg", "re");
    if (!f)
        return std::nullopt;
    char buffer[128];
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    return runnableThreadsIn(std::string_view(buffer, got));
#else
    return std::nullopt;
#endif
}

}
