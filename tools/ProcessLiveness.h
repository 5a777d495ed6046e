#pragma once

// Kept free of Qt: the Windows implementation is also compiled on its own by
// a MinGW cross-compiler.

#include <cstdint>

// Whether a process of this machine with that id is still running. A
// process that cannot be asked (another user's) counts as running: a lock it
// holds is then never taken from it by mistake.
bool processIsRunning(std::int64_t processId);

// Whether a tool started as a process tree (see ProcessTree), named by the
// process id it started with, still has a process running: on POSIX any
// member of its process group, on Windows the process itself.
bool processTreeAlive(std::int64_t processId);
