#include "tools/ProcessTree.h"

#include <windows.h>

struct ProcessTree::State
{
    HANDLE job = nullptr;
};

namespace {

// A job that ends everything in it once its last handle is closed: when the
// runner lets go of it, and when the assistant itself ends in any way (the
// console closed, the Task Manager), since the system then closes it. The
// handle is not inherited, so no tool holds the job open.
HANDLE makeJobThatEndsWithItsHandle()
{
    const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        ::CloseHandle(job);
        return nullptr;
    }
    return job;
}

} // namespace

ProcessTree::ProcessTree()
    : m_state(std::make_unique<State>())
{
}

ProcessTree::~ProcessTree()
{
    release();
}

void ProcessTree::prepareChild()
{
}

unsigned long ProcessTree::creationFlags(bool toBeAdopted)
{
    // A console of its own without a window: keyboard Ctrl+C and Ctrl+Break
    // go to every process on the operator's console, whatever its group,
    // and a tool ended by one would read as a crash before the stop reached
    // the runner. The new group keeps the events that are sent to a group
    // away as well.
    const unsigned long own = CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW;
    return toBeAdopted ? own | CREATE_SUSPENDED : own;
}

void ProcessTree::resume(_PROCESS_INFORMATION *suspendedCreation)
{
    if (suspendedCreation && suspendedCreation->hThread)
        ::ResumeThread(suspendedCreation->hThread);
}

void ProcessTree::adopt(std::int64_t processId, _PROCESS_INFORMATION *suspendedCreation)
{
    release();
    HANDLE opened = nullptr;
    HANDLE process = suspendedCreation ? suspendedCreation->hProcess : nullptr;
    if (!process) {
        opened = ::OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(processId));
        process = opened;
    }
    if (process) {
        // Started without suspension a tool may already have started a
        // helper in the instant before; suspended it has not.
        const HANDLE job = makeJobThatEndsWithItsHandle();
        if (job && ::AssignProcessToJobObject(job, process))
            m_state->job = job;
        else if (job)
            ::CloseHandle(job);
    }
    if (opened)
        ::CloseHandle(opened);
    // Whether or not the job took it: a tool left suspended would hang the
    // run until its time limit.
    resume(suspendedCreation);
}

void ProcessTree::killAll()
{
    if (m_state->job)
        ::TerminateJobObject(m_state->job, 1);
}

void ProcessTree::release()
{
    if (m_state->job) {
        ::CloseHandle(m_state->job);
        m_state->job = nullptr;
    }
}
