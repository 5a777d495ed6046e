#include "app/RunningWork.h"

#include "tools/Cancellation.h"

RunningWork::Scope::Scope(RunningWork &work, Kind kind, Cancellation &cancellation)
    : m_work(work)
{
    m_work.m_kind = kind;
    m_work.m_cancellation = &cancellation;
}

RunningWork::Scope::~Scope()
{
    m_work.m_cancellation = nullptr;
}

QString RunningWork::exitQuestion() const
{
    return m_kind == Kind::Packaging ? QStringLiteral("打包正在进行，确定要退出吗？")
                                     : QStringLiteral("上传正在进行，确定要退出吗？");
}

void RunningWork::cancel()
{
    if (m_cancellation)
        m_cancellation->request();
}

bool RunningWork::cancelRequested() const
{
    return m_cancellation && m_cancellation->isRequested();
}
