#pragma once

#include "jobs/JobProgress.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;
class TaskbarProgress;

// How the window shows a run or an upload where the operator looks while
// working in another program, leaving its title, widgets and console as
// they are: on the task-bar button (Windows) the fraction while it is
// known, a moving bar during a tool, red when the work ended failed or
// stopped, nothing once it ended complete; and, when the work ends while
// another window is the active one, a request for attention (the button
// flashes on Windows, the urgency hint on X11).
class WorkIndicator : public QObject
{
    Q_OBJECT

public:
    using TaskbarFactory = std::function<std::unique_ptr<TaskbarProgress>(std::uintptr_t window)>;

    // The task-bar button comes from taskbarFor (by default the system's),
    // asked with the window's native handle when work begins.
    explicit WorkIndicator(QWidget &window, TaskbarFactory taskbarFor = {});
    ~WorkIndicator() override;

    void begin();
    void show(const JobProgress &progress);
    // complete: the run or the upload did all its work.
    void end(bool complete);

signals:
    // The window asked the desktop to draw the operator's eye.
    void attentionRequested();

private:
    QWidget &m_window;
    const TaskbarFactory m_taskbarFor;
    std::uintptr_t m_handle = 0;
    std::unique_ptr<TaskbarProgress> m_taskbar;
};
