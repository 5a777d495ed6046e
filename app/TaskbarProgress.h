#pragma once

// Kept free of Qt: the Windows implementation talks to the shell itself, and
// is also compiled on its own by a MinGW cross-compiler.

#include <cstdint>
#include <memory>

// The window's button on the task bar as a progress bar, where the desktop
// has one: on Windows a green bar, a moving one when the amount is not
// known, a red one for an error. A shell that refuses is not an error: the
// calls then do nothing, as they do on every other system.
class TaskbarProgress
{
public:
    virtual ~TaskbarProgress() = default;

    // The bar at done of total.
    virtual void showFraction(std::uint64_t done, std::uint64_t total) = 0;
    // Work under way whose amount is not known.
    virtual void showBusy() = 0;
    // The work ended failed or stopped: a full bar in the error colour.
    virtual void showError() = 0;
    // No bar: nothing under way, or the work ended complete.
    virtual void clear() = 0;
};

// The task-bar button of the top-level window with this native handle (an
// HWND on Windows); does nothing on other systems.
std::unique_ptr<TaskbarProgress> makeTaskbarProgress(std::uintptr_t window);
