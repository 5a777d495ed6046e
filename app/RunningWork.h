#pragma once

#include <QPointer>
#include <QString>

#include "jobs/Job.h"

// The job the window is busy with, so that closing it can ask first and then
// stop the work cleanly instead of cutting it off.
class RunningWork
{
public:
    enum class Kind { Packaging, Upload };

    void begin(Kind kind, Job *job);
    void end();

    bool busy() const { return m_job != nullptr; }

    // The question put to an operator who closes the window meanwhile.
    QString exitQuestion() const;

    // Stops the work; the window may close once it has finished.
    void cancel();
    bool cancelRequested() const;

private:
    Kind m_kind = Kind::Packaging;
    QPointer<Job> m_job;
};
