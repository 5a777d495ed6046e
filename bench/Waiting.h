#pragma once

#include <functional>

// Runs the benchmark's event loop until done answers yes, so that jobs,
// which never block, get to finish while it measures them.
void runEventsUntil(const std::function<bool()> &done);
