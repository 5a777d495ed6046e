#pragma once

#include <QObject>

#include <atomic>

// The operator's "stop" for a run or an upload that is under way: closing
// the window and answering yes, or an interrupt of the console command.
// Work on any thread checks it between pieces; the job stops a running tool
// as soon as it is requested.
class Cancellation : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Safe from any thread: the worker copying a file asks between pieces.
    bool isRequested() const { return m_requested.load(std::memory_order_acquire); }

public slots:
    // Asking twice is asking once. Safe from any thread; `requested` is
    // emitted on the thread that asked.
    void request();

signals:
    void requested();

private:
    std::atomic_bool m_requested{false};
};
