#include <windows.h>

#include "fsutil/FileDurability.h"

#include <io.h>

void startWritingOut(int, std::int64_t, std::int64_t)
{
    // Windows has no call that starts writing a range out without waiting;
    // its cache manager writes behind on its own, and over SMB the bytes
    // leave this machine as they are written.
}

bool flushToStorage(int fileDescriptor)
{
    const intptr_t handle = _get_osfhandle(fileDescriptor);
    if (handle == -1)
        return false;
    if (FlushFileBuffers(reinterpret_cast<HANDLE>(handle)))
        return true;
    // A share that cannot flush (some NAS servers answer so) keeps what it
    // holds as safe as it makes it; a failed write is another error.
    const DWORD error = GetLastError();
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED;
}
