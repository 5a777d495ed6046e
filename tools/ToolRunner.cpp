#include "tools/ToolRunner.h"

#include "tools/Cancellation.h"
#include "tools/LogSink.h"

#include <QEventLoop>
#include <QProcess>
#include <QSignalBlocker>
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
    case End::Cancelled:
        return QStringLiteral("cancelled");
    }
    return QString();
}

ToolRunner::ToolRunner(QProcess &process, LogSink &log, const Cancellation *cancellation)
    : m_process(process)
    , m_log(log)
    , m_cancellation(cancellation)
{
}

ToolOutcome ToolRunner::run(const ToolInvocation &invocation, const CompletionLine &completionLine)
{
    // A run started from inside another run's wait must neither wait for nor
    // close the tool that is still running for the outer one.
    const bool busy = m_process.state() != QProcess::NotRunning;
    ToolOutcome outcome;
    if (cancelled())
        outcome = notStarted(invocation, ToolOutcome::End::Cancelled);
    else if (busy)
        outcome = notStarted(invocation, ToolOutcome::End::NotStarted);
    else
        outcome = start(invocation);
    if (completionLine) {
        const QString line = completionLine(outcome);
        if (!line.isNull())
            m_log.appendLine(line);
    }
    if (!busy) {
        // Kills a tool that outlived its limit; the finish slot then reports it.
        m_process.close();
    }
    return outcome;
}

ToolOutcome ToolRunner::notStarted(const ToolInvocation &invocation, ToolOutcome::End end)
{
    ToolOutcome outcome;
    outcome.end = end;
    outcome.timeLimitMs = invocation.timeLimitMs;
    return outcome;
}

bool ToolRunner::cancelled() const
{
    return m_cancellation && m_cancellation->isRequested();
}

void ToolRunner::stopCancelledTool()
{
    // The operator stopped it: a kill is not a crash, and the finish slot
    // would say it was one.
    const QSignalBlocker quiet(&m_process);
    m_process.kill();
    m_process.waitForFinished();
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
    if (m_cancellation)
        QObject::connect(m_cancellation, &Cancellation::requested, &wait, &QEventLoop::quit);

    m_process.start(invocation.program, invocation.arguments);
    // A start that fails at once leaves the process not running; otherwise
    // the failure, the finish or the limit ends the wait.
    if (m_process.state() != QProcess::NotRunning && !cancelled()) {
        limit.start(invocation.timeLimitMs);
        wait.exec();
    }

    QObject::disconnect(onFinished);
    QObject::disconnect(onError);

    if (!finished && cancelled()) {
        stopCancelledTool();
        outcome.end = ToolOutcome::End::Cancelled;
        outcome.exitCode = -1;
    } else if (failedToStart || (!finished && m_process.state() == QProcess::NotRunning)) {
        outcome.end = ToolOutcome::End::NotStarted;
        outcome.exitCode = -1;
    } else if (!finished) {
        outcome.end = ToolOutcome::End::TimedOut;
    }
    return outcome;
}
