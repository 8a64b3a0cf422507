#pragma once

#include <optional>
#include <string_view>

namespace tw::platform {

// How many threads of all processes run or wait for a core right now; none when the system does
// not say.
std::optional<int> runnableThreadsNow();

// The same, read from the text of /proc/loadavg ("0.52 0.58 0.59 3/467 12345": the fourth field's
// first number).
std::optional<int> runnableThreadsIn(std::string_view loadavg);

}
