#pragma once

#include <memory>

namespace tw {

class ReportScreen;
class SnapshotReportOutputs;
class SnapshotRun;

namespace report {
struct ThreadMediaMemory;
}

// What the root hands to every explorer it opens; all of it outlives the explorers.
struct ReportServices {
    SnapshotRun* run = nullptr;
    // The writers of the screenshot mode's outputs; the default ones when null.
    SnapshotReportOutputs* snapshotOutputs = nullptr;
    // What the run knows of media paths, shared by the explorers.
    std::shared_ptr<report::ThreadMediaMemory> media;
};

// Everything an opened explorer is connected to, in one place: its media and photo library, the
// report exports, the assistant and the answer history, the evidence builder and, in the screenshot
// mode, the run's prepared actions and outputs.
void attachReport(ReportScreen& screen, const ReportServices& services);

}
