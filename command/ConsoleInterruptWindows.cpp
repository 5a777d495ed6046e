#include <windows.h>

#include "command/ConsoleInterrupt.h"

#include <mutex>

namespace {

// Held for the whole of a call, not only while the callback is read: the
// callback refers to the command, and whoever replaces it must know that no
// call into the old one is still under way.
std::mutex callbackGuard;
std::function<void()> &callback()
{
    static std::function<void()> onInterrupt;
    return onInterrupt;
}

// Windows calls the handler on a thread of its own, so the callback can run
// right there.
BOOL WINAPI onControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: {
        const std::lock_guard<std::mutex> lock(callbackGuard);
        if (callback())
            callback()();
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
    static std::once_flag installed;
    std::call_once(installed, [] { SetConsoleCtrlHandler(onControl, TRUE); });
}
