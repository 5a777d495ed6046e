/*
 * Opens the path as a handle, reads its last-write time and sets it again moved by the given
 * seconds.
 */
#include <windows.h>

#include "support/FileTimeShift.h"

bool shiftLastWriteTime(const std::wstring &path, long long seconds)
{
    // Folders open only with backup semantics; the C runtime's utime cannot
    // open them at all.
    const HANDLE handle = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    FILETIME written{};
    bool shifted = GetFileTime(handle, nullptr, nullptr, &written) != 0;
    if (shifted) {
        // The two 32-bit halves are joined so that a carry or borrow passes between them: -3600
        // seconds takes off 36,000,000,000 ticks, more than the low half can hold.
        ULARGE_INTEGER ticks{};
        ticks.LowPart = written.dwLowDateTime;
        ticks.HighPart = written.dwHighDateTime;
        ticks.QuadPart += seconds * 10000000LL;  // FILETIME counts 100 ns
        written.dwLowDateTime = ticks.LowPart;
        written.dwHighDateTime = ticks.HighPart;
        shifted = SetFileTime(handle, nullptr, nullptr, &written) != 0;
    }
    CloseHandle(handle);
    return shifted;
}
