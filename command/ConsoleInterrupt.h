#pragma once

// Kept free of Qt: the Windows implementation installs a console control
// handler, the POSIX one signal handlers.

#include <functional>

// Calls onInterrupt for every Ctrl+C and every request to terminate (SIGINT
// and SIGTERM; on Windows Ctrl+C, Ctrl+Break and the console being closed),
// instead of ending the process. onInterrupt runs on a thread of its own,
// never inside a signal handler, so it may post to the event loop; it must
// return quickly and never call back in here. Watching starts once per
// process; a second call replaces the callback, and returns only once a call
// of the callback it replaces is over, so that whatever that callback refers
// to may go away right after.
//
// On Windows the console being closed, the operator logging off and the
// machine shutting down end the process as soon as the handler returns.
// For these the handler waits, up to about 4 s, until an empty callback
// says that the work and its cleanup are over.
void watchConsoleInterrupts(std::function<void()> onInterrupt);
