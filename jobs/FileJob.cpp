/*
 * Wraps one callable as a one-step chain whose worker thread calls it.
 */
#include "jobs/FileJob.h"

FileJob::FileJob(Work work, QObject *parent)
    : Job(parent)
    , m_work(std::move(work))
{
}

FileJob::~FileJob()
{
    // Waits here because the worker may still use m_work, destroyed before ~Job runs.
    tearDown();
}

void FileJob::start()
{
    runSteps({JobStep::files([this] {
                 const Cancellation &stop = cancellation();
                 m_work(log(), [&stop] { return stop.isRequested(); });
                 return StageEnd::GoOn;
             })},
             [this](bool) { finishAfterLines([this] { emit finished(); }); });
}
