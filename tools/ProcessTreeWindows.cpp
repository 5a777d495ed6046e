#include "tools/ProcessTree.h"

#include <windows.h>

struct ProcessTree::State
{
    HANDLE job = nullptr;
};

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

void ProcessTree::adopt(std::int64_t processId)
{
    release();
    const HANDLE process = ::OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE,
                                         static_cast<DWORD>(processId));
    if (!process)
        return;
    // A job object takes in every process the tool starts after this; one
    // started in the instant before is beyond reach, which tools that start
    // helpers only once they are at work never do.
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (job && ::AssignProcessToJobObject(job, process)) {
        m_state->job = job;
    } else if (job) {
        ::CloseHandle(job);
    }
    ::CloseHandle(process);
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
