#pragma once

// Kept free of Qt: the Windows file calls of the tool take it, and they are
// also compiled on their own by a MinGW cross-compiler.

#include <filesystem>
#include <string>

// The path in the form every file call of the system takes at any length.
// On Windows that is the full path behind "\\?\" ("\\?\UNC\server\share\..."
// for a share): without it a call fails past 260 characters unless an
// administrator has switched long paths on for the machine, and Qt's own
// calls add it by themselves, so a tree Qt made could not be copied or
// removed by ours. Elsewhere the path as it is. Every Windows call and
// standard-library file call of the tool takes its path through this.
std::filesystem::path longPathForm(const std::filesystem::path &path);

// The prefixed form of a full Windows path: "C:\a" or "C:/a" gives
// "\\?\C:\a", "\\server\share\a" or "//server/share/a" gives
// "\\?\UNC\server\share\a", with backslashes throughout, since the prefix
// tells the system to take the rest literally. A path that already has a
// device prefix ("\\?\", "\\.\", "\??\") and one that is not full (relative,
// "C:a", "\a") come back as they are: the system must make those full first.
std::wstring withLongPathPrefix(const std::wstring &fullPath);
