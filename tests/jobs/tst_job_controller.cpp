/*
 * Checks how the controller turns a job's signals into the state shown to the user. The tests hand
 * it a fake job and emit progress() and failed() by hand, then read the phase, percentage and
 * outcome. One job runs at a time, and it keeps its place until it ends.
 */
#include "jobs/JobController.h"

#include <QPointer>
#include <QtTest>

using namespace tw;

namespace {

// Does nothing when started; the test plays its part through its signals. cancel() reports the end
// at once, as a failure with an empty message.
class FakeJob final : public Job {
public:
    using Job::Job;
    void start() override {}
    void cancel() override
    {
        ++cancels;
        emit failed(QString());
    }
    int cancels = 0;
};

}

class TestJobController : public QObject {
    Q_OBJECT
private slots:
    void reportsRisingProgressAndTheOutcome()
    {
        JobController jobs;
        QSignalSpy changed(&jobs, &JobController::changed);
        auto job = std::make_unique<FakeJob>();
        // The controller takes ownership below, so this pointer is the test's only way to emit the
        // job's signals.
        FakeJob* j = job.get();
        QVERIFY(jobs.start(JobKind::Restore, QStringLiteral("u1"), std::move(job)));
        // A percentage of -1 stands until the first progress arrives.
        QCOMPARE(jobs.state().percent, -1);
        emit j->progress(30);
        emit j->progress(20); // never goes back
        // Values above 100 are held to 100.
        emit j->progress(130);
        QCOMPARE(jobs.state().percent, 100);
        emit j->failed(QStringLiteral("Find My is on"));
        QCOMPARE(jobs.state().phase, JobPhase::Failed);
        QCOMPARE(jobs.state().outcome, QStringLiteral("Find My is on"));
        QCOMPARE(jobs.state().kind, JobKind::Restore);
        const qsizetype seen = changed.size();
        // A job that has ended changes nothing any more.
        emit j->progress(50);
        QCOMPARE(changed.size(), seen);
        jobs.clear();
        QCOMPARE(jobs.state().phase, JobPhase::Idle);
    }

    void runsOneJobAtATime()
    {
        JobController jobs;
        auto first = std::make_unique<FakeJob>();
        QVERIFY(jobs.start(JobKind::Backup, QStringLiteral("u1"), std::move(first)));
        QVERIFY(!jobs.start(JobKind::Restore, QStringLiteral("u2"), std::make_unique<FakeJob>()));
        QCOMPARE(jobs.state().udid, QStringLiteral("u1"));
        jobs.clear(); // a running job is kept
        QVERIFY(jobs.running());
    }

    void cancelEndsAsCancelled()
    {
        JobController jobs;
        auto job = std::make_unique<FakeJob>();
        QPointer<FakeJob> j = job.get();
        jobs.start(JobKind::Backup, QStringLiteral("u1"), std::move(job));
        jobs.cancel();
        // The job ended during the first call, so this one finds nothing to cancel. The failed()
        // it emitted counts as Cancelled, not Failed.
        jobs.cancel();
        QCOMPARE(jobs.state().phase, JobPhase::Cancelled);
        QVERIFY(jobs.start(JobKind::Backup, QStringLiteral("u1"), std::make_unique<FakeJob>()));
        QTRY_VERIFY(!j); // the ended job is released
    }
};

QTEST_MAIN(TestJobController)
#include "tst_job_controller.moc"
