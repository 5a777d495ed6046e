#include "app/WorkIndicator.h"

#include "app/TaskbarProgress.h"

#include <QApplication>
#include <QWidget>

WorkIndicator::WorkIndicator(QWidget &window, TaskbarFactory taskbarFor)
    : QObject(&window)
    , m_window(window)
    , m_taskbarFor(taskbarFor ? std::move(taskbarFor) : TaskbarFactory(&makeTaskbarProgress))
{
}

WorkIndicator::~WorkIndicator() = default;

void WorkIndicator::begin()
{
    // The handle is asked for only now: the button exists once the window is
    // shown, and a window made anew gets a new one. A window never shown
    // (offscreen, in a test) is not made native for this: it has no button.
    const auto handle = static_cast<std::uintptr_t>(m_window.internalWinId());
    if (!m_taskbar || handle != m_handle) {
        m_taskbar = m_taskbarFor(handle);
        m_handle = handle;
    }
    m_taskbar->showBusy();
}

void WorkIndicator::show(const JobProgress &progress)
{
    if (!m_taskbar)
        return;
    if (!progress.isKnown()) {
        m_taskbar->showBusy();
        return;
    }
    // A stage of nothing is whole from the start.
    if (progress.total == 0)
        m_taskbar->showFraction(1, 1);
    else
        m_taskbar->showFraction(static_cast<std::uint64_t>(progress.done), static_cast<std::uint64_t>(progress.total));
}

void WorkIndicator::end(bool complete)
{
    if (m_taskbar) {
        // Red stays until the next run or upload: an operator coming back
        // later still sees how it ended.
        if (complete)
            m_taskbar->clear();
        else
            m_taskbar->showError();
    }
    if (!m_window.isActiveWindow()) {
        QApplication::alert(&m_window);
        emit attentionRequested();
    }
}
