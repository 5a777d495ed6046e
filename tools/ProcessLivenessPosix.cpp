#include "tools/ProcessLiveness.h"

#include <cerrno>
#include <csignal>
#include <sys/types.h>

#ifdef __linux__
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#endif

namespace {

#ifdef __linux__
// The state and the process group of a process, as /proc/<pid>/stat gives
// them after the program's name, which may itself hold spaces and ')'.
bool readStat(const char *processId, char &state, long long &group)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", processId);
    std::FILE *file = std::fopen(path, "r");
    if (!file)
        return false;
    char text[1024];
    const std::size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[length] = '\0';
    const char *afterName = std::strrchr(text, ')');
    if (!afterName)
        return false;
    int parent = 0;
    return std::sscanf(afterName + 1, " %c %d %lld", &state, &parent, &group) == 3;
}
#endif

} // namespace

bool processIsRunning(std::int64_t processId)
{
    if (processId <= 0)
        return false;
    // Signal 0 only asks; EPERM means the process is there but not ours.
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

bool processTreeAlive(std::int64_t processId)
{
    if (processId <= 0)
        return false;
#ifdef __linux__
    // A member that has ended but is not yet reaped (a zombie, whose parent
    // was the killed run) still counts for kill(), yet writes nothing: only
    // members that run are alive.
    if (DIR *processes = ::opendir("/proc")) {
        bool alive = false;
        while (const dirent *entry = ::readdir(processes)) {
            char state = 0;
            long long group = 0;
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || !readStat(entry->d_name, state, group))
                continue;
            if (group == processId && state != 'Z' && state != 'X') {
                alive = true;
                break;
            }
        }
        ::closedir(processes);
        return alive;
    }
#endif
    // Signal 0 only asks; a group that belongs to someone else is alive too.
    if (::kill(-static_cast<pid_t>(processId), 0) == 0 || errno == EPERM)
        return true;
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}
