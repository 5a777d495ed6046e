#include <windows.h>

#include "command/ConsoleInterrupt.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Held for the whole of a call, not only while the callback is read: the
// callback refers to the command, and whoever replaces it must know that no
// call into the old one is still under way.
std::mutex callbackGuard;
std::condition_variable callbackCleared;
std::function<void()> &callback()
{
    static std::function<void()> onInterrupt;
    return onInterrupt;
}

// Windows ends the process as soon as the handler returns from these, and
// at the latest about 5 s after it was called: the wait leaves time for the
// end itself.
constexpr auto longestCleanUp = std::chrono::milliseconds(4000);

bool endsTheProcess(DWORD event)
{
    return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

// Windows calls the handler on a thread of its own, so the callback can run
// right there.
BOOL WINAPI onControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
        std::unique_lock<std::mutex> lock(callbackGuard);
        if (callback())
            callback()();
        // After this handler nothing of the process runs: the stop must have
        // removed the partial upload copy, closed the connection and ended
        // the tools by the time it returns. The work is over when the
        // command stops watching.
        if (endsTheProcess(event))
            callbackCleared.wait_for(lock, longestCleanUp, [] { return !callback(); });
        return TRUE;
    }
    default:
        return FALSE;
    }
}

} // namespace

void watchConsoleInterrupts(std::function<void()> onInterrupt)
{
    {
        const std::lock_guard<std::mutex> lock(callbackGuard);
        callback() = std::move(onInterrupt);
    }
    callbackCleared.notify_all();
    static std::once_flag installed;
    std::call_once(installed, [] { SetConsoleCtrlHandler(onControl, TRUE); });
}
