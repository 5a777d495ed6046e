#pragma once

// Kept free of Qt: the Windows implementation is the file's marks, set
// through the system, and is also compiled on its own by a MinGW
// cross-compiler.

#include <filesystem>

// Takes the read-only mark off a file or folder, so that what the tool wrote
// can be removed or replaced: Windows refuses both, removal and a rename
// onto the name, for a file marked read-only, whoever asks. True when the
// entry has no such mark now. Elsewhere a file's write permission plays no
// part in removing or replacing it, and nothing is changed.
bool clearReadOnlyMark(const std::filesystem::path &path);
