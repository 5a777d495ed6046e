#include "jobs/ProgressQueue.h"

#include <QMetaObject>

#include <algorithm>

ProgressQueue::ProgressQueue(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<JobProgress>();
    m_timer.setSingleShot(true);
    // A coarse timer may fire a little early, and the interval is the promise.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ProgressQueue::flush);
    m_clock.start();
}

void ProgressQueue::beginStage(const QString &name)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_stage.isEmpty() && m_total >= 0) {
            // Whatever the last figure was, the stage is over.
            const qint64 total = m_total;
            m_boundaries.append({m_stage, total, total});
        }
        m_stage = name;
        m_total = -1;
        m_done.store(0);
        m_boundaries.append({name, 0, -1});
    }
    requestReport(true);
}

void ProgressQueue::setStageTotal(qint64 total)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_total = std::max<qint64>(total, 0);
    }
    requestReport(true);
}

void ProgressQueue::advance(qint64 amount)
{
    if (amount <= 0)
        return;
    m_done.fetch_add(amount, std::memory_order_relaxed);
    // One flag for a whole interval: from a copy of ten thousand files, one
    // queued call in 100 ms, not one per file.
    if (!m_reportRequested.exchange(true))
        requestReport(false);
}

void ProgressQueue::requestReport(bool atOnce)
{
    m_reportRequested.store(true);
    QMetaObject::invokeMethod(this, [this, atOnce] { arm(atOnce); }, Qt::QueuedConnection);
}

void ProgressQueue::arm(bool atOnce)
{
    const qint64 wait = atOnce ? 0 : std::max<qint64>(0, m_nextReportMs - m_clock.elapsed());
    if (m_timer.isActive() && m_timer.remainingTime() <= wait)
        return;
    m_timer.start(static_cast<int>(wait));
}

JobProgress ProgressQueue::current() const
{
    const qint64 total = m_total;
    qint64 done = m_done.load(std::memory_order_relaxed);
    // A count is made before the work, and a file may grow meanwhile; the
    // figure never claims more than the whole.
    if (total >= 0)
        done = std::min(done, total);
    return {m_stage, done, total};
}

void ProgressQueue::flush()
{
    m_timer.stop();
    m_reportRequested.store(false);
    m_nextReportMs = m_clock.elapsed() + intervalMs;
    QVector<JobProgress> reports;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        reports.swap(m_boundaries);
        if (!m_stage.isEmpty())
            reports.append(current());
    }
    for (const JobProgress &report : reports) {
        if (report == m_lastEmitted)
            continue;
        m_lastEmitted = report;
        emit progress(report);
    }
}
