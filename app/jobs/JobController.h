#pragma once

#include "jobs/Job.h"
#include "jobs/JobState.h"

#include <QObject>

#include <memory>

namespace tw {

// Runs one backup or restore at a time and keeps its state, progress and outcome for whatever
// screen shows it. It belongs to the application navigator, so the state outlives the screens.
class JobController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~JobController() override;

    const JobState& state() const { return _state; }
    bool running() const { return _state.running(); }

    // Starts the job unless one is running; returns whether it started. The controller owns it.
    bool start(JobKind kind, const QString& udid, std::unique_ptr<Job> job);
    // Asks the running job to stop; it ends as cancelled.
    void cancel();
    // Forgets a finished job's outcome (back to idle); a running job is kept.
    void clear();

signals:
    void changed(const JobState& state);

private:
    void onProgress(int percent);
    void onEnd(JobPhase phase, const QString& outcome);
    void set(JobState state);

    JobState _state;
    std::unique_ptr<Job> _job;
    bool _cancelling = false;
};

}
