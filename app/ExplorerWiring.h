#pragma once

namespace tw {

class ReportScreen;
class SnapshotExplorerOutputs;
class SnapshotRun;

// Everything an opened explorer is connected to, in one place: its media and photo library, the
// report exports, the assistant and the answer history, the evidence builder and, in the screenshot
// mode, the run's prepared actions and outputs (written by `outputs`).
void attachExplorer(ReportScreen& screen, SnapshotRun& run, SnapshotExplorerOutputs* outputs);

}
