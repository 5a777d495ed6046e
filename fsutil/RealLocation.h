#pragma once

// Kept free of Qt: the Windows implementation asks the system itself and is
// also compiled on its own by a MinGW cross-compiler.

#include <filesystem>
#include <optional>

// Where an existing file or folder really is: an absolute path with every
// symbolic link, junction, mount point and ".." resolved the way the
// operating system resolves them when the path is opened. Nothing when the
// path does not exist or cannot be opened.
std::optional<std::filesystem::path> realLocationOf(const std::filesystem::path &existingPath);
