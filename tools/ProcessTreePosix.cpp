#include "tools/ProcessTree.h"

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

struct ProcessTree::State
{
    pid_t group = 0;
};

ProcessTree::ProcessTree()
    : m_state(std::make_unique<State>())
{
}

ProcessTree::~ProcessTree() = default;

void ProcessTree::prepareChild()
{
    ::setpgid(0, 0);
#ifdef __linux__
    // A run killed outright (SIGKILL, the out-of-memory killer) cannot end
    // its tools; the kernel then does: the tool dies with the thread that
    // started it, which is the job's thread and lives as long as the run.
    // What the tool started itself stays in its group, for the staging
    // lock to find.
    const pid_t starter = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The starter may have gone between the fork and the line above.
    if (::getppid() != starter)
        ::_exit(127);
#endif
}

unsigned long ProcessTree::creationFlags(bool)
{
    return 0;
}

void ProcessTree::resume(_PROCESS_INFORMATION *)
{
}

void ProcessTree::adopt(std::int64_t processId, _PROCESS_INFORMATION *)
{
    m_state->group = static_cast<pid_t>(processId);
}

void ProcessTree::killAll()
{
    if (m_state->group <= 0)
        return;
    // The group outlives its leader while any child is left in it; the
    // leader itself is killed directly too, in case it left the group.
    ::kill(-m_state->group, SIGKILL);
    ::kill(m_state->group, SIGKILL);
}

void ProcessTree::release()
{
    m_state->group = 0;
}
