#include "tools/ProcessTree.h"

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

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
