#pragma once

#include <string>

// Moves a file's or folder's last-write time by seconds, in the system's
// own calls: the standard library cannot change a folder's time on Windows.
// CMake builds the file of the system at hand. Paths are native: UTF-16 on
// Windows, the file system's bytes elsewhere.
#ifdef _WIN32
bool shiftLastWriteTime(const std::wstring &path, long long seconds);
#else
bool shiftLastWriteTime(const std::string &path, long long seconds);
#endif
