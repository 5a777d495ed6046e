#pragma once

// Kept free of Qt: the Windows implementation is also compiled on its own by
// a MinGW cross-compiler.

#include <cstdint>

// Whether a process of this machine with that id is still running. A
// process that cannot be asked (another user's) counts as running: a lock it
// holds is then never taken from it by mistake.
bool processIsRunning(std::int64_t processId);
