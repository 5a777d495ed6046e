#pragma once

#include "tools/ProcessTree.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class Cancellation;
class LogSink;
class QProcess;
class ToolProcess;
class TreeProcess;

// One start of an external tool.
struct ToolInvocation
{
    QString program;          // a full path, or a bare name found on the search path
    QStringList arguments;
    QString workingFolder;    // empty: the folder of the previous streamed tool stays
    int timeLimitMs = 30000;
    // A query rather than a step: its standard output is kept for the
    // outcome instead of being shown, and its standard error is dropped.
    bool captureOutput = false;
    // With captureOutput: standard error is kept apart for the outcome
    // instead of being dropped.
    bool keepErrorOutput = false;
};

// What a tool run actually came to.
struct ToolOutcome
{
    enum class End {
        NotStarted, // the program could not be started
        Exited,     // a normal exit within the limit; see exitCode
        Crashed,    // it crashed or was killed by someone else within the limit
        TimedOut,   // still running at the limit; it was killed with what it started
        Cancelled,  // not started, or stopped, because the operator cancelled
    };

    End end = End::NotStarted;
    int exitCode = -1;
    int timeLimitMs = 0;
    QByteArray output;  // standard output of a captured tool
    QByteArray errorOutput;  // its standard error, where the invocation kept it

    // A normal exit with a code no higher than highestSuccessCode.
    bool succeeded(int highestSuccessCode = 0) const;

    // "could not start", "exit code N", "timed out after N ms", "crashed" or
    // "cancelled"; meaningful only when the run did not succeed.
    QString failureReason() const;
};

// Runs the tools of a job one at a time without waiting for them: start()
// returns at once and `finished` reports the outcome on the runner's thread.
// A streamed tool runs on the tool process, whose output reaches the log as
// it comes; a captured one on a process of its own. The caller's completion
// line is appended when the tool is done: after "process exit crash" for a
// crash, before it for a tool killed at its limit.
//
// Once the cancellation is requested no tool starts, and a running tool is
// ended at once together with every process it started; its end is then not
// reported as a crash.
class ToolRunner : public QObject
{
    Q_OBJECT

public:
    // The line appended when the tool is done; a null text appends none.
    using CompletionLine = std::function<QString(const ToolOutcome &)>;

    ToolRunner(ToolProcess &process, LogSink &log, const Cancellation *cancellation = nullptr,
               QObject *parent = nullptr);
    ~ToolRunner() override;

    // Refused while another tool is running: the caller's line is still
    // appended (for the outcome "could not start"), nothing is emitted, and
    // false says so; the running tool is left alone.
    bool start(const ToolInvocation &invocation, const CompletionLine &completionLine = {});

    bool isRunning() const;

signals:
    void finished(const ToolOutcome &outcome);
    // A tool's process is running, and has ended: what a staging folder's
    // lock keeps, so that a later run can see the tools of one that was
    // killed still at work.
    void processStarted(qint64 processId);
    void processEnded(qint64 processId);

private:
    void launch(TreeProcess &process);
    void onProcessFinished(int exitCode, bool crashed);
    void onFailedToStart();
    void onTimeLimit();
    void onCancelled();
    void conclude(ToolOutcome outcome);
    void appendCompletionLine(const ToolOutcome &outcome);

    ToolProcess &m_toolProcess;
    LogSink &m_log;
    const Cancellation *const m_cancellation;
    QTimer m_limit;
    ProcessTree m_tree;

    // The tool under way.
    QPointer<QProcess> m_running;
    TreeProcess *m_capture = nullptr;
    ToolInvocation m_invocation;
    CompletionLine m_completionLine;
    bool m_timedOut = false;
    bool m_cancelled = false;
    bool m_completionShown = false;
    qint64 m_processId = 0;
};

// A tool to start, with the line that says how it went.
struct ToolCall
{
    ToolInvocation invocation;
    ToolRunner::CompletionLine completionLine;
};
