#pragma once

// Kept free of Qt: the Windows implementation makes a window of the
// system's own.

#include <cstdint>

// A plain top-level window of the system, shown without taking the focus,
// for code that talks to the shell about a window (an HWND on Windows).
// Where the tests do not run on Windows, or the system makes no window,
// the handle is 0.
class NativeWindow
{
public:
    NativeWindow();
    ~NativeWindow();
    NativeWindow(const NativeWindow &) = delete;
    NativeWindow &operator=(const NativeWindow &) = delete;

    std::uintptr_t handle() const { return m_handle; }

private:
    std::uintptr_t m_handle = 0;
};
