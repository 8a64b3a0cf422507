#pragma once

// The machine's load, printed beside a figure: the one-minute average and the threads that run or
// wait for a core at this moment (from /proc/loadavg), over the cores.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace tw::bench {

// The one-minute load average, or -1 when the system gives none.
inline double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

inline std::string loadNote()
{
    double average = -1;
    int running = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "re")) {
        double five = 0, fifteen = 0;
        if (std::fscanf(f, "%lf %lf %lf %d", &average, &five, &fifteen, &running) < 4)
            running = -1;
        std::fclose(f);
    }
    char text[96];
    std::snprintf(text, sizeof text, "[load %.1f, %d running, %u cores]", average, running,
                  std::thread::hardware_concurrency());
    return text;
}

}
