/*
 * Maps a job's kind, phase and percentage to the values the home screen shows, with the status
 * line taken from the current language.
 */
#include "screens/home/JobProgress.h"

#include "l10n/Catalog.h"

namespace tw {

JobProgress JobProgress::of(const JobState& state)
{
    const l10n::AppLocalizations& t = l10n::tr();
    JobProgress p;
    p.restoring = state.kind == JobKind::Restore;
    // 120 becomes 100 and -1 becomes 0, which a running backup shows as preparing.
    p.pct = qBound(0, state.percent, 100);
    switch (state.phase) {
    case JobPhase::Idle:
        break;
    case JobPhase::Running:
        p.busy = true;
        if (p.restoring)
            p.status = t.homeStatusRestoring();
        else
            p.status = p.pct > 0 ? t.homeStatusCopying() : t.homeStatusPreparing();
        break;
    case JobPhase::Succeeded:
        p.lastResult = true;
        p.status = p.restoring ? t.homeStatusRestoreDone() : t.homeStatusBackupDone();
        break;
    case JobPhase::Failed:
    // Idle and running leave `lastResult` empty, so false stands only for a run that ended without
    // success.
    case JobPhase::Cancelled:
        p.lastResult = false;
        p.status = t.homeStatusFailed(state.outcome);
        break;
    }
    return p;
}

}
