#pragma once

#include "tools/LogSink.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <mutex>

// The log of a job: any thread may append (the worker copying files, the
// job's own thread reading a tool), and the lines come out as `line` on the
// queue's thread in the order they were appended. Lines are handed over in
// batches, and a batch stops after a few milliseconds so that a tool
// printing a million lines never holds the window's thread for long.
class LineQueue : public QObject, public LogSink
{
    Q_OBJECT

public:
    using QObject::QObject;

    void appendLine(const QString &text) override;

    // Calls done on the queue's thread once every line appended so far has
    // been emitted.
    void whenDrained(std::function<void()> done);

signals:
    void line(const QString &text);

private:
    void drain();
    void scheduleDrain();

    // The standard library's, not Qt's: the thread checker sees this one
    // (Qt 5's QMutex takes the kernel's futex directly), so what it guards
    // is not mistaken for a race.
    std::mutex m_mutex;
    QStringList m_pending;
    bool m_drainScheduled = false;
    std::function<void()> m_whenDrained;
};
