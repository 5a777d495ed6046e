#pragma once

#include "jobs/JobProgress.h"
#include "tools/ProgressSink.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <mutex>
#include <optional>

// The progress of a job: any thread reports (the worker copying files, the
// job's own thread starting a tool), and `progress` comes out on the
// queue's thread. A copy advances for every file; the faces need a handful
// of values a second, so the amount goes out at most every 100 ms, with the
// latest figure. A stage's beginning, and the end of a stage whose size was
// known, are never left out: each stage is reported in order, even one that
// took a millisecond, and a counted stage is seen whole before the next.
class ProgressQueue : public QObject, public ProgressSink
{
    Q_OBJECT

public:
    explicit ProgressQueue(QObject *parent = nullptr);

    void beginStage(const QString &name) override;
    void setStageTotal(qint64 total) override;
    void advance(qint64 amount) override;

    // Emits what is still to be told, now: when the interval is up, and at
    // the job's end, so that its last figure comes before `finished`.
    void flush();

    static constexpr int intervalMs = 100;

signals:
    void progress(const JobProgress &progress);

private:
    void requestReport(bool atOnce);
    void arm(bool atOnce);
    JobProgress current() const;  // with m_mutex held

    // The standard library's, which the thread checker sees (see LineQueue).
    mutable std::mutex m_mutex;
    QString m_stage;                   // guarded by m_mutex
    QVector<JobProgress> m_boundaries; // stage beginnings and ends not yet emitted; m_mutex
    qint64 m_total = -1;               // m_mutex
    std::atomic<qint64> m_done{0};
    std::atomic_bool m_reportRequested{false};

    // The queue's own thread only.
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_nextReportMs = 0;
    std::optional<JobProgress> m_lastEmitted;
};
