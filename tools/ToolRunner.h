#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Cancellation;
class LogSink;
class QProcess;

// One start of an external tool on the tool process.
struct ToolInvocation
{
    QString program;          // a full path, or a bare name found on the search path
    QStringList arguments;
    QString workingFolder;    // empty: the folder of the previous run stays
    int timeLimitMs = 30000;
};

// What a tool run actually came to.
struct ToolOutcome
{
    enum class End {
        NotStarted, // the program could not be started
        Exited,     // a normal exit within the limit; see exitCode
        Crashed,    // it crashed or was killed by someone else within the limit
        TimedOut,   // still running at the limit; closing the process killed it
        Cancelled,  // not started, or stopped, because the operator cancelled
    };

    End end = End::NotStarted;
    int exitCode = -1;
    int timeLimitMs = 0;

    // A normal exit with a code no higher than highestSuccessCode.
    bool succeeded(int highestSuccessCode = 0) const;

    // "could not start", "exit code N", "timed out after N ms", "crashed" or
    // "cancelled"; meaningful only when the run did not succeed.
    QString failureReason() const;
};

// Runs tools on the window's tool process: working folder, start, wait with a
// limit, the caller's completion line, close. The wait runs a local event loop
// so that the window repaints and the tool's output streams into the console
// through the process's own signal connections while the tool runs.
//
// Once the cancellation is requested no tool starts, and a tool being waited
// for is killed at once; its end is then not reported as a crash.
class ToolRunner
{
public:
    // The line appended when the tool is done; a null text appends none.
    using CompletionLine = std::function<QString(const ToolOutcome &)>;

    ToolRunner(QProcess &process, LogSink &log, const Cancellation *cancellation = nullptr);

    ToolOutcome run(const ToolInvocation &invocation, const CompletionLine &completionLine);

private:
    ToolOutcome start(const ToolInvocation &invocation);
    static ToolOutcome notStarted(const ToolInvocation &invocation, ToolOutcome::End end);
    bool cancelled() const;
    void stopCancelledTool();

    QProcess &m_process;
    LogSink &m_log;
    const Cancellation *const m_cancellation;
};
