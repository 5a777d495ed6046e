#pragma once

#include "app/MainWindow.h"

class LogConsole;

// The tool's window, shown (offscreen), for measurements of what the
// operator sees.
class ShownWindow
{
public:
    ShownWindow();

    // The window's copyDir as a direct call reaches it; returns once the copy
    // is over for the operator: its job has finished and its last line is
    // on screen.
    void copyDir(const QString &source, const QString &target);

    MainWindow &window() { return m_window; }
    LogConsole &console() const { return *m_console; }

private:
    MainWindow m_window;
    LogConsole *m_console = nullptr;  // owned by the window
};
