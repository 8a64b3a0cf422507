#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tw::test {

// A Qt-free probe program cross-compiled for Windows with mingw-w64 and run under wine.
struct WindowsProbeRun {
    enum Outcome { NoCompiler, Compiled, Ran };
    Outcome outcome = NoCompiler;
    QString failure;    // why compiling or running failed; empty when it did not
    QByteArray output;  // what the probe printed when it ran
};

// Compiles `sources` (relative to the source tree, with app/ on the include path) into one static
// Windows program, then runs it when a Windows loader is installed. A probe passes when it exits 0
// and prints "all checks passed".
WindowsProbeRun buildAndRunWindowsProbe(const QStringList& sources);

}
