#pragma once

#include <QString>

namespace tw {

enum class JobKind { Backup, Restore };

enum class JobPhase { Idle, Running, Succeeded, Failed, Cancelled };

// What the job controller knows of the last job: its kind, where it stands and how it ended.
struct JobState {
    JobKind kind = JobKind::Backup;
    JobPhase phase = JobPhase::Idle;
    // The device the job runs for.
    QString udid;
    // 0..100; -1 until the first report.
    int percent = -1;
    // Succeeded: the job's result (a backup's folder). Failed: the reason shown.
    QString outcome;

    bool running() const { return phase == JobPhase::Running; }
    bool operator==(const JobState&) const = default;
};

}
