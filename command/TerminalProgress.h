#pragma once

#include "jobs/JobProgress.h"
#include "tools/LogSink.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>

// The console command's progress on a terminal: one line on standard error
// with the stage, the percentage where it is known and the time since the
// command began, kept up to date in place. It stands in front of the
// command's log: before a line goes to standard output the status line is
// removed, and it comes back once the lines of that moment are written, so
// that they read exactly as without it. Not shown, it only passes the lines
// on and writes nothing of its own.
class TerminalProgress : public QObject, public LogSink
{
    Q_OBJECT

public:
    TerminalProgress(LogSink &output, bool shown, QObject *parent = nullptr);

    void appendLine(const QString &text) override;

    // Removes the status line for good: the command has finished.
    void finish();

    // The status line for this progress after this many milliseconds, no
    // wider than columns (a Chinese character takes two).
    static QString statusText(const JobProgress &progress, qint64 elapsedMs, int columns);

public slots:
    void show(const JobProgress &progress);

private:
    void redraw();
    void hide();

    LogSink &m_output;
    const bool m_shown;
    QString m_shownText;  // what the status line shows; empty while none is shown
    bool m_finished = false;
    std::optional<JobProgress> m_progress;
    QElapsedTimer m_elapsed;
    QTimer m_clockTick;    // the elapsed time moves on during a silent tool
    QTimer m_redrawSoon;   // after the lines of one moment, not after each
};
