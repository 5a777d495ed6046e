#include <windows.h>

#include "support/ConsoleEvents.h"

#include <atomic>

namespace {

std::atomic<int> heardCtrlC{0};
std::atomic<int> heardCtrlBreak{0};

BOOL WINAPI hearAndIgnore(DWORD event)
{
    if (event == CTRL_C_EVENT) {
        ++heardCtrlC;
        return TRUE;
    }
    if (event == CTRL_BREAK_EVENT) {
        ++heardCtrlBreak;
        return TRUE;
    }
    return FALSE;
}

// The handler runs on a thread of its own; this waits for it a while.
bool heard(const std::atomic<int> &count, int before)
{
    for (int waited = 0; waited < 3000; waited += 20) {
        if (count.load() > before)
            return true;
        Sleep(20);
    }
    return false;
}

} // namespace

bool attachToAConsole()
{
    return GetConsoleWindow() != nullptr || AllocConsole();
}

bool pressCtrlCAndCtrlBreak()
{
    SetConsoleCtrlHandler(hearAndIgnore, TRUE);
    const int cBefore = heardCtrlC.load();
    const int breakBefore = heardCtrlBreak.load();
    // Group 0: every process attached to the console, as the keyboard sends.
    const bool sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) && heard(heardCtrlC, cBefore)
        && GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0) && heard(heardCtrlBreak, breakBefore);
    SetConsoleCtrlHandler(hearAndIgnore, FALSE);
    return sent;
}
