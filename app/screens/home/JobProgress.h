#pragma once

#include "jobs/JobState.h"

#include <QString>

#include <optional>

namespace tw {

// What the home screen shows of the job controller's job: whether one runs, which, how far, its
// status line and the outcome of the last one.
struct JobProgress {
    bool busy = false;
    bool restoring = false;
    int pct = 0;
    QString status;
    std::optional<bool> lastResult;

    static JobProgress of(const JobState& state);
};

}
