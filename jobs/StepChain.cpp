#include "jobs/StepChain.h"

#include "tools/Cancellation.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

JobStep JobStep::files(std::function<StageEnd()> work)
{
    JobStep step;
    step.fileWork = std::move(work);
    return step;
}

JobStep JobStep::restoring(std::function<StageEnd()> work)
{
    JobStep step = files(std::move(work));
    step.evenAfterStop = true;
    return step;
}

JobStep JobStep::answeredLater(std::function<void(std::function<void(StageEnd)>)> call)
{
    JobStep step;
    step.later = std::move(call);
    return step;
}

JobStep JobStep::toolStep(std::function<std::optional<ToolCall>()> tool,
                          std::function<StageEnd(const ToolOutcome &)> ended)
{
    JobStep step;
    step.tool = std::move(tool);
    step.toolEnded = std::move(ended);
    return step;
}

JobStep JobStep::toolGroupStep(std::function<QVector<ToolCall>()> tools,
                               std::function<StageEnd(const QVector<ToolOutcome> &)> ended)
{
    JobStep step;
    step.tools = std::move(tools);
    step.toolsEnded = std::move(ended);
    return step;
}

StepChain::StepChain(ToolRunner &tools, ToolGroup &toolGroup, const Cancellation &cancellation, QObject *parent)
    : QObject(parent)
    , m_tools(tools)
    , m_toolGroup(toolGroup)
    , m_cancellation(cancellation)
{
    // Files and tools see the stop themselves and end their step; an answer
    // someone else owes (a keyring waiting to be unlocked) may never come, so
    // the chain stops waiting for it. Queued, so that a stop asked from
    // inside a step never ends the chain under that step's feet.
    connect(&m_cancellation, &Cancellation::requested, this, [this] {
        if (m_awaitingAnswer)
            conclude(false);
    }, Qt::QueuedConnection);
    connect(&m_tools, &ToolRunner::finished, this, [this](const ToolOutcome &outcome) {
        if (!m_running || m_current < 0 || m_current >= m_steps.size() || !m_steps.at(m_current).tool)
            return;
        const JobStep &step = m_steps.at(m_current);
        stepEnded(step.toolEnded ? step.toolEnded(outcome) : StageEnd::GoOn);
    });
    connect(&m_toolGroup, &ToolGroup::finished, this, [this](const QVector<ToolOutcome> &outcomes) {
        if (!m_running || m_current < 0 || m_current >= m_steps.size() || !m_steps.at(m_current).tools)
            return;
        const JobStep &step = m_steps.at(m_current);
        stepEnded(step.toolsEnded ? step.toolsEnded(outcomes) : StageEnd::GoOn);
    });
}

StepChain::~StepChain()
{
    abandon();
}

void StepChain::abandon()
{
    if (!m_worker)
        return;
    m_worker->disconnect(this);
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    m_running = false;
}

void StepChain::run(QVector<JobStep> steps)
{
    m_steps = std::move(steps);
    m_current = -1;
    m_running = true;
    m_stopped = false;
    // Started from the caller's own stack, the first step would run before
    // the caller has connected to `finished`.
    QMetaObject::invokeMethod(this, &StepChain::next, Qt::QueuedConnection);
}

void StepChain::next()
{
    if (m_cancellation.isRequested())
        m_stopped = true;
    ++m_current;
    if (m_stopped) {
        while (m_current < m_steps.size() && !m_steps.at(m_current).evenAfterStop)
            ++m_current;
    }
    if (m_current >= m_steps.size()) {
        conclude(!m_stopped);
        return;
    }
    const JobStep &step = m_steps.at(m_current);
    if (step.fileWork) {
        const auto work = step.fileWork;
        m_worker = QThread::create([this, work] { m_workerEnd = work(); });
        connect(m_worker, &QThread::finished, this, [this] {
            m_worker->deleteLater();
            m_worker = nullptr;
            stepEnded(m_workerEnd);
        });
        m_worker->start();
        return;
    }
    if (step.later) {
        const quint64 awaited = ++m_answersAwaited;
        m_awaitingAnswer = true;
        // The answer may come from inside the call itself; the chain goes
        // on from the event loop either way. It may also come after the
        // chain stopped waiting for it, or after the chain has gone.
        const QPointer<StepChain> chain(this);
        step.later([chain, awaited](StageEnd end) {
            if (!chain)
                return;
            QMetaObject::invokeMethod(
                chain,
                [chain, awaited, end] {
                    if (chain && chain->m_awaitingAnswer && chain->m_answersAwaited == awaited) {
                        chain->m_awaitingAnswer = false;
                        chain->stepEnded(end);
                    }
                },
                Qt::QueuedConnection);
        });
        return;
    }
    if (step.tools) {
        const QVector<ToolCall> calls = step.tools();
        if (calls.isEmpty()) {
            next();
            return;
        }
        if (!m_toolGroup.start(calls)) {
            // Only a group of someone else's could be running; none of these did.
            QVector<ToolOutcome> refused(calls.size());
            for (int i = 0; i < calls.size(); ++i)
                refused[i].timeLimitMs = calls.at(i).invocation.timeLimitMs;
            stepEnded(step.toolsEnded ? step.toolsEnded(refused) : StageEnd::GoOn);
        }
        return;
    }
    const std::optional<ToolCall> call = step.tool ? step.tool() : std::nullopt;
    if (!call) {
        next();
        return;
    }
    if (!m_tools.start(call->invocation, call->completionLine)) {
        // Only a tool of someone else's could be running; the step did not.
        ToolOutcome refused;
        refused.timeLimitMs = call->invocation.timeLimitMs;
        stepEnded(step.toolEnded ? step.toolEnded(refused) : StageEnd::GoOn);
    }
}

void StepChain::stepEnded(StageEnd end)
{
    if (end == StageEnd::EndRun && !m_stopped) {
        conclude(false);
        return;
    }
    if (end == StageEnd::Again)
        --m_current;
    next();
}

void StepChain::conclude(bool ranThrough)
{
    m_awaitingAnswer = false;
    m_running = false;
    m_steps.clear();
    m_current = -1;
    emit finished(ranThrough);
}
