#include "tools/ProcessLiveness.h"

#include <cerrno>
#include <signal.h>
#include <sys/types.h>

bool processIsRunning(std::int64_t processId)
{
    if (processId <= 0)
        return false;
    // Signal 0 only asks; EPERM means the process is there but not ours.
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}
