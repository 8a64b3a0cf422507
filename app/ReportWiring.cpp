#include "ReportWiring.h"

#include "SnapshotExplorer.h"
#include "platform/SnapshotRun.h"
#include "screens/MediaExport.h"
#include "screens/ReportScreen.h"
#include "screens/assistant/ConsentDialog.h"
#include "screens/assistant/ReportLinks.h"
#include "screens/evidence/EvidenceOpener.h"
#include "screens/photos/PhotoLibraryWiring.h"
#include "screens/ReportExports.h"

namespace tw {

void attachReport(ReportScreen& screen, const ExplorerServices& services)
{
    SnapshotRun& run = *services.run;
    attachExplorerMedia(screen, services.media);
    attachPhotoLibrary(screen, run.settings().snapshotView());
    report::ReportExports::attach(&screen);
    const assistant::EnsureConsent consent = assistant::consentStep(run.modeOn());
    assistant::ReportLinks::attach(&screen, consent);
    EvidenceOpener::attach(&screen, consent, &run);
    SnapshotExplorer::attach(&screen, run, services.snapshotOutputs);
}

}
