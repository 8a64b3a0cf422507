#pragma once

#include <QProcessEnvironment>
#include <QStringList>

class QTemporaryDir;

namespace tw::test {

// How many times slower the application runs in this build: sanitised builds take several times
// longer to load a backup, so the screenshot mode's wait (ZQ_WAIT) and the run limits grow by this.
#ifdef TW_TEST_SLOWDOWN
inline constexpr int kSlowdown = TW_TEST_SLOWDOWN;
#else
inline constexpr int kSlowdown = 1;
#endif

// How many times slower than a quiet machine this run goes: kSlowdown, times the machine's load (the
// load average per core, and how long a short busy loop takes against its processor time), measured
// once at the first call; 1 to 8 times. The screenshot waits and the tests' own time-outs grow by it.
int slowdown();

// The environment for running the real application headless in a private home: no inherited ZQ_
// variable, no usage-event server, then the given "NAME=value" variables (ZQ_WAIT times kSlowdown).
QProcessEnvironment appEnvironment(const QTemporaryDir& home, const QStringList& variables);

// Runs build/Tallywick in that environment; its exit code, or -1 when it had to be killed after
// limitMs (times slowdown()).
int runApp(const QTemporaryDir& home, const QStringList& variables, int limitMs);

}
