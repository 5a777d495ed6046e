/*
 * Makes a directory symbolic link through the Windows API, first asking for it without elevation
 * and then again with the plain directory flag, which needs the privilege.
 */
#include <windows.h>

#include "support/FolderSymlink.h"

#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif

bool createFolderSymlink(const std::wstring &target, const std::wstring &linkPath)
{
    const DWORD flags = SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (CreateSymbolicLinkW(linkPath.c_str(), target.c_str(), flags))
        return true;
    // Windows before 10 1703 refuses the unprivileged flag itself.
    return CreateSymbolicLinkW(linkPath.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) != 0;
}
