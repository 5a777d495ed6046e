/*
 * Opens the process just long enough to ask for its exit code.
 */
#include "tools/ProcessTreeAlive.h"

#include <windows.h>

bool processTreeAlive(std::int64_t processId)
{
    if (processId <= 0)
        return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
    // Access denied proves the process exists; any other failure reads as ended.
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD exitCode = 0;
    const bool running = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}
