#pragma once

// Kept free of Qt: the Windows implementation holds Windows calls.

#include <cstdint>

// Whether a tool started as a process tree (see ProcessTree), named by the
// process id it started with, still has a process running: on POSIX any
// member of its process group, on Windows the process itself.
bool processTreeAlive(std::int64_t processId);
