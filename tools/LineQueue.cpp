#include "tools/LineQueue.h"

#include <QElapsedTimer>
#include <QMetaObject>

namespace {
// Long enough to hand over thousands of lines at a time, short enough that
// the window never waits for the console's producer.
constexpr qint64 batchBudgetMs = 15;
} // namespace

void LineQueue::appendLine(const QString &text)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.append(text);
    scheduleDrain();
}

void LineQueue::whenDrained(std::function<void()> done)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_whenDrained = std::move(done);
        scheduleDrain();
    }
}

// With the mutex held: one queued call at a time carries every line
// appended until it runs.
void LineQueue::scheduleDrain()
{
    if (m_drainScheduled)
        return;
    m_drainScheduled = true;
    QMetaObject::invokeMethod(this, &LineQueue::drain, Qt::QueuedConnection);
}

void LineQueue::drain()
{
    QStringList batch;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        batch.swap(m_pending);
        m_drainScheduled = false;
    }
    QElapsedTimer spent;
    spent.start();
    int emitted = 0;
    for (; emitted < batch.size(); ++emitted) {
        if (emitted > 0 && spent.hasExpired(batchBudgetMs))
            break;
        emit line(batch.at(emitted));
    }

    std::function<void()> done;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (emitted < batch.size()) {
            // What is left goes first next time, ahead of anything appended
            // meanwhile, and the window's events run in between.
            m_pending = batch.mid(emitted) + m_pending;
            scheduleDrain();
            return;
        }
        if (!m_pending.isEmpty()) {
            scheduleDrain();
            return;
        }
        done.swap(m_whenDrained);
    }
    if (done)
        done();
}
