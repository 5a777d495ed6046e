#include "tools/ProcessLiveness.h"

#include <windows.h>

bool processIsRunning(std::int64_t processId)
{
    if (processId <= 0)
        return false;
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;
    // An ended process keeps its handle open for whoever holds one; it is
    // signalled once the process has ended.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

bool processTreeAlive(std::int64_t processId)
{
    // A tool's leftover children end with it through its job object, so the
    // tool's own process stands for its tree.
    return processIsRunning(processId);
}
