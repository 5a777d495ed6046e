#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

#include "app/TaskbarProgress.h"

namespace {

// Named here rather than taken from a uuid library, which compilers ship
// with different contents.
const CLSID taskbarListClass = {0x56fdf344, 0xfd6d, 0x11d0, {0x95, 0x8a, 0x00, 0x60, 0x97, 0xc9, 0xa0, 0x90}};
const IID taskbarList3Interface = {0xea1afb91, 0x9e28, 0x4b86, {0x90, 0xe9, 0x9e, 0x9f, 0x8a, 0x5e, 0xef, 0xaf}};

// The shell's ITaskbarList3 for one window. Every call's result is left
// alone: a shell without a task bar (a server core, a remote session, wine)
// refuses or ignores them, and the work goes on all the same.
class ShellTaskbarProgress final : public TaskbarProgress
{
public:
    explicit ShellTaskbarProgress(HWND window)
        : m_window(window)
    {
        // The window's thread has COM already when Qt's Windows platform
        // runs it (S_FALSE), and a call of our own is balanced either way.
        m_comEntered = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        void *created = nullptr;
        if (FAILED(CoCreateInstance(taskbarListClass, nullptr, CLSCTX_INPROC_SERVER, taskbarList3Interface, &created))
            || !created)
            return;
        auto *list = static_cast<ITaskbarList3 *>(created);
        if (FAILED(list->HrInit())) {
            list->Release();
            return;
        }
        m_list = list;
    }

    ~ShellTaskbarProgress() override
    {
        if (m_list)
            m_list->Release();
        if (m_comEntered)
            CoUninitialize();
    }

    ShellTaskbarProgress(const ShellTaskbarProgress &) = delete;
    ShellTaskbarProgress &operator=(const ShellTaskbarProgress &) = delete;

    void showFraction(std::uint64_t done, std::uint64_t total) override
    {
        if (!m_list)
            return;
        m_list->SetProgressState(m_window, TBPF_NORMAL);
        m_list->SetProgressValue(m_window, done, total);
    }

    void showBusy() override
    {
        if (m_list)
            m_list->SetProgressState(m_window, TBPF_INDETERMINATE);
    }

    void showError() override
    {
        if (!m_list)
            return;
        // Red at whatever the bar last showed could be a sliver; a full bar
        // is what an operator glancing at the task bar sees.
        m_list->SetProgressValue(m_window, 1, 1);
        m_list->SetProgressState(m_window, TBPF_ERROR);
    }

    void clear() override
    {
        if (m_list)
            m_list->SetProgressState(m_window, TBPF_NOPROGRESS);
    }

private:
    const HWND m_window;
    ITaskbarList3 *m_list = nullptr;
    bool m_comEntered = false;
};

} // namespace

std::unique_ptr<TaskbarProgress> makeTaskbarProgress(std::uintptr_t window)
{
    return std::make_unique<ShellTaskbarProgress>(reinterpret_cast<HWND>(window));
}
