/*
 * Drives one external tool at a time from the Qt event loop. start() chooses the shared tool
 * process or a fresh capturing one, and launch() wires its signals and arms the time limit. The
 * time limit and a cancellation do not finish a run themselves: they set a flag and kill, and the
 * outcome is built when the process reports its end. An accepted start leads to conclude(), which
 * resets the running state, appends the completion line and queues `finished`.
 */
#include "tools/ToolRunner.h"

#include "tools/Cancellation.h"
#include "tools/LogSink.h"
#include "tools/ToolProcess.h"

#include <QMetaObject>

#include <utility>

bool ToolOutcome::succeeded(int highestSuccessCode) const
{
    // A negative code fails whatever the limit: with highestSuccessCode 1, codes 0 and 1 succeed,
    // while 2 and -1 do not.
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
    // Reached only for a value outside the enum; without a default label the compiler can warn
    // about an unhandled new End.
    return QString();
}

ToolRunner::ToolRunner(ToolProcess &process, LogSink &log, const Cancellation *cancellation, QObject *parent)
    : QObject(parent)
    , m_toolProcess(process)
    , m_log(log)
    , m_cancellation(cancellation)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, &ToolRunner::onTimeLimit);
    if (m_cancellation)
        connect(m_cancellation, &Cancellation::requested, this, &ToolRunner::onCancelled);
}

ToolRunner::~ToolRunner()
{
    // Nothing a job started outlives it.
    if (m_running) {
        // Disconnected first, so that the end caused by the kill does not call back into a runner
        // being destroyed.
        m_running->disconnect(this);
        m_tree.killAll();
        m_running->kill();
    }
}

bool ToolRunner::isRunning() const
{
    return m_running != nullptr;
}

bool ToolRunner::start(const ToolInvocation &invocation, const CompletionLine &completionLine)
{
    // The shared process can be busy while this runner is idle, and a captured start is refused
    // then as well.
    if (isRunning() || m_toolProcess.state() != QProcess::NotRunning) {
        // The caller's line still comes, so that its step is not left
        // unreported; `finished` belongs to the tool that is running.
        ToolOutcome refused;
        refused.timeLimitMs = invocation.timeLimitMs;
        if (completionLine) {
            const QString line = completionLine(refused);
            if (!line.isNull())
                m_log.appendLine(line);
        }
        return false;
    }
    m_invocation = invocation;
    m_completionLine = completionLine;
    m_timedOut = false;
    m_cancelled = false;
    m_completionShown = false;

    // This start counts as accepted although no process runs: the caller still gets its completion
    // line and `finished`.
    if (m_cancellation && m_cancellation->isRequested()) {
        ToolOutcome cancelled;
        cancelled.end = ToolOutcome::End::Cancelled;
        cancelled.timeLimitMs = invocation.timeLimitMs;
        conclude(cancelled);
        return true;
    }
    if (invocation.captureOutput) {
        m_capture = new TreeProcess(this);
        if (!invocation.keepErrorOutput)
            m_capture->setStandardErrorFile(QProcess::nullDevice());
        launch(*m_capture);
    } else {
        launch(m_toolProcess);
    }
    return true;
}

void ToolRunner::launch(TreeProcess &process)
{
    if (!m_invocation.workingFolder.isEmpty())
        process.setWorkingDirectory(m_invocation.workingFolder);
    // Set before starting, because a failure can be signalled from inside startInTree():
    // onFailedToStart() needs it set, and finding it null afterwards tells that the run was
    // concluded.
    m_running = &process;
    connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this](int exitCode, QProcess::ExitStatus status) {
                onProcessFinished(exitCode, status == QProcess::CrashExit);
            });
    connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onFailedToStart();
    });
    process.startInTree(m_tree, m_invocation.program, m_invocation.arguments);
    if (!m_running)
        return;  // failed at once; already concluded
    if (process.state() == QProcess::NotRunning) {
        onFailedToStart();
        return;
    }
    m_processId = process.processId();
    m_limit.start(m_invocation.timeLimitMs);
    emit processStarted(m_processId);
}

void ToolRunner::onProcessFinished(int exitCode, bool crashed)
{
    ToolOutcome outcome;
    outcome.timeLimitMs = m_invocation.timeLimitMs;
    outcome.exitCode = exitCode;
    // Cancellation is tested first, so a tool cancelled while dying from its time limit ends as
    // Cancelled, though its timeout line is already in the log.
    if (m_cancelled) {
        outcome.end = ToolOutcome::End::Cancelled;
        outcome.exitCode = -1;
    } else if (m_timedOut) {
        outcome.end = ToolOutcome::End::TimedOut;
        outcome.exitCode = -1;
    } else {
        outcome.end = crashed ? ToolOutcome::End::Crashed : ToolOutcome::End::Exited;
    }
    // Read before conclude() gives the capture up; a tool killed here leaves its output out of the
    // outcome.
    if (m_capture && !m_cancelled && !m_timedOut) {
        outcome.output = m_capture->readAllStandardOutput();
        if (m_invocation.keepErrorOutput)
            outcome.errorOutput = m_capture->readAllStandardError();
    }
    conclude(outcome);
}

void ToolRunner::onFailedToStart()
{
    if (!m_running)
        return;
    ToolOutcome outcome;
    outcome.timeLimitMs = m_invocation.timeLimitMs;
    outcome.end = m_cancelled ? ToolOutcome::End::Cancelled : ToolOutcome::End::NotStarted;
    conclude(outcome);
}

void ToolRunner::onTimeLimit()
{
    if (!m_running || m_timedOut || m_cancelled)
        return;
    // The run stays open until the process ends: onProcessFinished() then reads this flag, and
    // m_completionShown prevents a second line.
    m_timedOut = true;
    // The operator reads the step's verdict first; the kill's own report
    // ("process exit crash") follows when the tool is gone.
    ToolOutcome verdict;
    verdict.end = ToolOutcome::End::TimedOut;
    verdict.timeLimitMs = m_invocation.timeLimitMs;
    appendCompletionLine(verdict);
    // The tool itself first: the end its process reports is then the kill
    // QProcess knows (a crash), not the exit code the job object gives.
    m_running->kill();
    m_tree.killAll();
}

void ToolRunner::onCancelled()
{
    if (!m_running || m_cancelled)
        return;
    m_cancelled = true;
    m_limit.stop();
    // Must come before the kill, since the shared process logs a crash from its own finish
    // handler.
    if (m_running == &m_toolProcess)
        m_toolProcess.endWithoutReport();
    m_running->kill();
    m_tree.killAll();
}

void ToolRunner::conclude(ToolOutcome outcome)
{
    m_limit.stop();
    // The shared process serves later runs too; a connection left behind would handle the next
    // tool's end twice.
    if (m_running)
        m_running->disconnect(this);
    m_running = nullptr;
    m_tree.release();
    // Non-zero only after launch() recorded the process, so a failed start emits no processEnded.
    if (m_processId != 0) {
        emit processEnded(std::exchange(m_processId, 0));
    }
    if (m_capture) {
        // Deletion waits for the event loop, as this may be running inside the capture's own
        // signal.
        m_capture->deleteLater();
        m_capture = nullptr;
    }
    appendCompletionLine(outcome);
    // Never from inside the process's own signal: a next tool started there
    // would have its pipes torn down by the cleanup that follows the signal.
    QMetaObject::invokeMethod(this, [this, outcome] { emit finished(outcome); }, Qt::QueuedConnection);
}

void ToolRunner::appendCompletionLine(const ToolOutcome &outcome)
{
    if (m_completionShown || !m_completionLine)
        return;
    m_completionShown = true;
    const QString line = m_completionLine(outcome);
    if (!line.isNull())
        m_log.appendLine(line);
}
