#pragma once

namespace tw {

class EvidenceBuilder;
class SnapshotRun;

// The screenshot mode's first initialisation of the builder (ZQ_EVIDENCE set): goal, themes and
// period from the settings, then after a second either a build from the selection file
// (ZQ_EVIDENCE_SELECT) or, unless ZQ_EVIDENCE_RUN is "0", the analysis followed by the review
// search, the keep marks, the item list and the PDF. Every requested output is reported to the run.
void applyEvidenceHooks(EvidenceBuilder* builder, SnapshotRun& run);

}
