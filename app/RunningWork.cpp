/*
 * Remembers one job and its kind from begin() to end(); should the job be deleted earlier, the
 * QPointer turns null and busy() becomes false.
 */
#include "app/RunningWork.h"

#include "jobs/Job.h"

void RunningWork::begin(Kind kind, Job *job)
{
    m_kind = kind;
    m_job = job;
}

void RunningWork::end()
{
    m_job = nullptr;
}

QString RunningWork::exitQuestion() const
{
    return m_kind == Kind::Packaging ? QStringLiteral("打包正在进行，确定要退出吗？")
                                     : QStringLiteral("上传正在进行，确定要退出吗？");
}

void RunningWork::cancel()
{
    if (m_job)
        m_job->cancel();
}

bool RunningWork::cancelRequested() const
{
    return m_job && m_job->cancelRequested();
}
