/*
 * Owns the current job and translates its signals into JobState, announcing changes through set().
 * start() wires and launches a job, onProgress() raises its percentage, and onEnd() records the
 * outcome and lets the job go. Both handlers ignore signals unless the phase is Running, so a
 * second end has no effect.
 */
#include "jobs/JobController.h"

#include <algorithm>

namespace tw {

JobController::~JobController()
{
    if (_job) {
        // Disconnected first, because cancel() may emit failed at once, into a controller being
        // destroyed.
        _job->disconnect(this);
        _job->cancel();
    }
}

bool JobController::start(JobKind kind, const QString& udid, std::unique_ptr<Job> job)
{
    if (running() || !job)
        return false;
    if (_job)
        _job.release()->deleteLater();
    _job = std::move(job);
    _cancelling = false;
    Job* j = _job.get();
    connect(j, &Job::progress, this, &JobController::onProgress);
    connect(j, &Job::succeeded, this, [this](const QString& result) { onEnd(JobPhase::Succeeded, result); });
    connect(j, &Job::failed, this, [this](const QString& message) {
        onEnd(_cancelling ? JobPhase::Cancelled : JobPhase::Failed, message);
    });
    set({kind, JobPhase::Running, udid, -1, {}});
    // Comes after the connections and the Running state: a job may report from within start(), and
    // onProgress() would drop that report otherwise.
    j->start();
    return true;
}

void JobController::cancel()
{
    if (!running() || !_job || _cancelling)
        return;
    // Set before the call, as a job may fail inside cancel() and onEnd() must then see Cancelled.
    _cancelling = true;
    _job->cancel();
}

void JobController::clear()
{
    if (running() || _state.phase == JobPhase::Idle)
        return;
    JobState idle;
    idle.kind = _state.kind;
    set(idle);
}

void JobController::onProgress(int percent)
{
    if (!running())
        return;
    JobState next = _state;
    // Percentages only rise.
    next.percent = std::clamp(std::max(percent, _state.percent), 0, 100);
    if (next != _state)
        set(next);
}

void JobController::onEnd(JobPhase phase, const QString& outcome)
{
    if (!running())
        return;
    JobState next = _state;
    next.phase = phase;
    next.outcome = outcome;
    if (phase == JobPhase::Succeeded)
        next.percent = 100;
    // The job may still be unwinding the signal that ended it.
    if (_job) {
        // Released before the new state is announced, so a slot of changed() can start the next
        // job.
        _job->disconnect(this);
        _job.release()->deleteLater();
    }
    set(next);
}

void JobController::set(JobState state)
{
    _state = std::move(state);
    emit changed(_state);
}

}
