#pragma once

#include <QString>

namespace tw {

class SnapshotSettings;

// The one way the screenshot mode ends the process; the first call wins. The outputs the settings
// ask for (ZQ_SHOT, ZQ_PDF, ZQ_BATCH, ZQ_EVIDENCE_LIST, ZQ_EVIDENCE_PDF) are expected from the
// start: a run that ends while one of them is not written ends with code 1 and names it on stderr.
struct SnapshotMode {
    // Registers the outputs the settings ask for.
    static void expectOutputs(const SnapshotSettings& settings);
    // The feature behind `variable` has written its output.
    static void written(const char* variable);
    // The writer behind `variable` has started: a successful end of the run waits for it (60 s at most).
    static void underway(const char* variable);
    // It could not: names the variable, the path and the reason on stderr and ends the run with code 1.
    static void fail(const char* variable, const QString& path, const QString& reason);
    static void finish(int exitCode);
    static bool finished();
    static void resetForTesting();
};

}
