#include "tools/ProcessTreeAlive.h"

#include <cerrno>
#include <csignal>
#include <sys/types.h>

bool processTreeAlive(std::int64_t processId)
{
    if (processId <= 0)
        return false;
    // Signal 0 only asks; a group that belongs to someone else is alive too.
    if (::kill(-static_cast<pid_t>(processId), 0) == 0 || errno == EPERM)
        return true;
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}
