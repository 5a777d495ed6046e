#include "tools/ToolRunner.h"

#include "tools/LogSink.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

bool ToolOutcome::succeeded(int highestSuccessCode) const
{
    return end == End::Exited && exitCode >= 0 && exitCode <= highestSuccessCode;
}

QString ToolOutcome::failureReason() const
{
    switch (end) {
    case End::NotStarted:
        return QStringLiteral("could not start");
    case End::Exited:
        return QStringLiteral("exit code %1").arg(exitCode);
    case End::Crashed:
        return QStringLiteral("crashed");
    case End::TimedOut:
        return QStringLiteral("timed out after %1 ms").arg(timeLimitMs);
    }
    return QString();
}

ToolRunner::ToolRunner(QProcess &process, LogSink &log)
    : m_process(process)
    , m_log(log)
{
}

ToolOutcome ToolRunner::run(const ToolInvocation &invocation, const CompletionLine &completionLine)
{
    // A run started from inside another run's wait must neither wait for nor
    // close the tool that is still running for the outer one.
    const bool busy = m_process.state() != QProcess::NotRunning;
    const ToolOutcome outcome = busy ? notStarted(invocation) : start(invocation);
    if (completionLine)
        m_log.appendLine(completionLine(outcome));
    if (!busy) {
        // Kills a tool that outlived its limit; the finish slot then reports it.
        m_process.close();
    }
    return outcome;
}

ToolOutcome ToolRunner::notStarted(const ToolInvocation &invocation)
{
    ToolOutcome outcome;
    outcome.timeLimitMs = invocation.timeLimitMs;
    return outcome;
}

ToolOutcome ToolRunner::start(const ToolInvocation &invocation)
{
    ToolOutcome outcome;
    outcome.timeLimitMs = invocation.timeLimitMs;

    if (!invocation.workingFolder.isEmpty())
        m_process.setWorkingDirectory(invocation.workingFolder);

    QEventLoop wait;
    QTimer limit;
    limit.setSingleShot(true);
    bool finished = false;
    bool failedToStart = false;

    const auto onFinished = QObject::connect(&m_process,
        QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &wait,
        [&](int exitCode, QProcess::ExitStatus exitStatus) {
            finished = true;
            outcome.exitCode = exitCode;
            outcome.end = exitStatus == QProcess::NormalExit ? ToolOutcome::End::Exited
                                                             : ToolOutcome::End::Crashed;
            wait.quit();
        });
    const auto onError = QObject::connect(&m_process, &QProcess::errorOccurred, &wait,
        [&](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                failedToStart = true;
                wait.quit();
            }
        });
    QObject::connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);

    m_process.start(invocation.program, invocation.arguments);
    // A start that fails at once leaves the process not running; otherwise
    // the failure, the finish or the limit ends the wait.
    if (m_process.state() != QProcess::NotRunning) {
        limit.start(invocation.timeLimitMs);
        wait.exec();
    }

    QObject::disconnect(onFinished);
    QObject::disconnect(onError);

    if (failedToStart || (!finished && m_process.state() == QProcess::NotRunning)) {
        outcome.end = ToolOutcome::End::NotStarted;
        outcome.exitCode = -1;
    } else if (!finished) {
        outcome.end = ToolOutcome::End::TimedOut;
    }
    return outcome;
}
