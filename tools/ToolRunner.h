#pragma once

#include <QString>
#include <QStringList>

#include <functional>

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
    };

    End end = End::NotStarted;
    int exitCode = -1;
    int timeLimitMs = 0;

    // A normal exit with a code no higher than highestSuccessCode.
    bool succeeded(int highestSuccessCode = 0) const;

    // "could not start", "exit code N", "timed out after N ms" or "crashed";
    // meaningful only when the run did not succeed.
    QString failureReason() const;
};

// Runs tools on the window's tool process: working folder, start, wait with a
// limit, the caller's completion line, close. The wait runs a local event loop
// so that the window repaints and the tool's output streams into the console
// through the process's own signal connections while the tool runs.
class ToolRunner
{
public:
    using CompletionLine = std::function<QString(const ToolOutcome &)>;

    ToolRunner(QProcess &process, LogSink &log);

    ToolOutcome run(const ToolInvocation &invocation, const CompletionLine &completionLine);

private:
    ToolOutcome start(const ToolInvocation &invocation);
    static ToolOutcome notStarted(const ToolInvocation &invocation);

    QProcess &m_process;
    LogSink &m_log;
};
