#pragma once

#include <QtGlobal>

namespace tw::test {

// A "VmRSS:"/"VmHWM:" style field of /proc/self/status in KiB, or -1.
qint64 statusKb(const char* field);
// Resets the peak resident size (VmHWM) to the current one.
void resetPeakMemory();

}
