/*
 * Gets a path's short form from Windows in two calls, the first for the buffer size.
 */
#include <windows.h>

#include "support/ShortPathName.h"

std::wstring shortPathNameOf(const std::wstring &path)
{
    const DWORD needed = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (needed == 0)
        return std::wstring();
    std::wstring shortPath(needed, L'\0');
    // Success excludes the terminating null: needed 12 gives length 11. A length of needed or more
    // means the buffer was too small.
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath.data(), needed);
    if (length == 0 || length >= needed)
        return std::wstring();
    shortPath.resize(length);
    return shortPath;
}
