/*
 * Creates a real window with the default window procedure and owns it until destruction. A failed
 * step leaves the handle at 0, which the destructor takes as nothing to destroy.
 */
#include <windows.h>

#include "support/NativeWindow.h"

namespace {

const wchar_t windowClass[] = L"StarlingcraftTestWindow";

bool registerClassOnce()
{
    // Registering the same class name twice fails, so the first outcome is kept for later windows.
    static const bool registered = [] {
        WNDCLASSW description = {};
        description.lpfnWndProc = DefWindowProcW;
        description.hInstance = GetModuleHandleW(nullptr);
        description.lpszClassName = windowClass;
        return RegisterClassW(&description) != 0;
    }();
    return registered;
}

} // namespace

NativeWindow::NativeWindow()
{
    if (!registerClassOnce())
        return;
    const HWND window = CreateWindowExW(0, windowClass, L"Starlingcraft test window", WS_OVERLAPPEDWINDOW,
                                        CW_USEDEFAULT, CW_USEDEFAULT, 320, 200, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return;
    ShowWindow(window, SW_SHOWNOACTIVATE);
    m_handle = reinterpret_cast<std::uintptr_t>(window);
}

NativeWindow::~NativeWindow()
{
    // Windows lets a window be destroyed only by the thread that created it.
    if (m_handle)
        DestroyWindow(reinterpret_cast<HWND>(m_handle));
}
