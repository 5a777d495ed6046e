#pragma once

#include "jobs/Job.h"

#include <functional>

// One piece of file work (a tree copy, an emptying, a pruning) run on a
// worker thread like the steps of a run, for the window's own direct calls.
class FileJob : public Job
{
    Q_OBJECT

public:
    // The work reports to the log and asks stopRequested between pieces.
    using Work = std::function<void(LogSink &log, const std::function<bool()> &stopRequested)>;

    explicit FileJob(Work work, QObject *parent = nullptr);
    ~FileJob() override;

    void start();

signals:
    void finished();

private:
    const Work m_work;
};
