/*
 * Connects one report screen to its features through a series of attach calls and keeps no state
 * of its own. The consent step, made from whether the screenshot mode is on, is shared by the
 * assistant links and the evidence opener.
 */
#include "ReportWiring.h"

#include "SnapshotReport.h"
#include "platform/SnapshotRun.h"
#include "screens/MediaExport.h"
#include "screens/ReportScreen.h"
#include "screens/assistant/ConsentDialog.h"
#include "screens/assistant/ReportLinks.h"
#include "screens/evidence/EvidenceOpener.h"
#include "screens/photos/PhotoLibraryWiring.h"
#include "screens/ReportExports.h"

namespace tw {

void attachReport(ReportScreen& screen, const ReportServices& services)
{
    // The run must be set despite its null default; null outputs are allowed, as SnapshotReport
    // has a fallback.
    SnapshotRun& run = *services.run;
    attachReportMedia(screen, services.media);
    attachPhotoLibrary(screen, run.settings().snapshotView());
    report::ReportExports::attach(&screen);
    const assistant::EnsureConsent consent = assistant::consentStep(run.modeOn());
    assistant::ReportLinks::attach(&screen, consent);
    EvidenceOpener::attach(&screen, consent, &run);
    SnapshotReport::attach(&screen, run, services.snapshotOutputs);
}

}
