#pragma once

#include "jobs/Job.h"

namespace tw {

// A backup that only looks as if it ran at a fixed percentage (ZQ_PCT): it reports that percentage
// and never ends unless cancelled.
class PreparedJob : public Job {
    Q_OBJECT
public:
    explicit PreparedJob(int percent) : _percent(percent) {}

    void start() override;
    void cancel() override { emit failed(QString()); }

private:
    int _percent;
};

}
