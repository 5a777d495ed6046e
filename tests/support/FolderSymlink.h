#pragma once

#include <string>

#ifdef _WIN32
// A directory symbolic link, made without elevation where Windows allows it
// (developer mode); false where it cannot be made.
bool createFolderSymlink(const std::wstring &target, const std::wstring &linkPath);
#endif
