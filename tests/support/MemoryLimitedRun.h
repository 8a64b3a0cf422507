#pragma once

#include <QString>

namespace tw::test {

// Runs a test function in a child whose memory is bounded: this test program again, with only
// `function`, the folder of its fixture in its environment and its address space limited to
// `bytes`. Its exit code (0: passed); -1 when it crashed, or did not end within `timeoutMs` and
// was killed.
int runTestFunctionWithMemoryLimit(const QString& function, const QString& fixture, qint64 bytes, int timeoutMs);

// In that child: the folder of the fixture that the parent prepared; empty in the parent.
QString memoryLimitedFixture();

}
