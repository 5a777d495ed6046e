/*
 * Wires the queues, tool runners and step chain into one job and passes their signals on. A
 * subclass calls runSteps, hears through m_concluded how the chain ended, and can call
 * finishAfterLines from there, which keeps isRunning true until the queued lines are out.
 */
#include "jobs/Job.h"

Job::Job(QObject *parent, QTextCodec *toolCodec)
    : QObject(parent)
    , m_lines(this)
    , m_progress(this)
    , m_toolProcess(m_lines, this, toolCodec)
    , m_tools(m_toolProcess, m_lines, &m_cancellation, this)
    , m_toolGroup(m_lines, &m_cancellation, this, toolCodec)
    , m_chain(m_tools, m_toolGroup, m_cancellation, this)
{
    connect(&m_lines, &LineQueue::line, this, &Job::line);
    connect(&m_progress, &ProgressQueue::progress, this, &Job::progress);
    // Shared by the single runner and the group, so m_runningTools covers both.
    const auto started = [this](qint64 processId) {
        m_runningTools.append(processId);
        emit runningToolsChanged(m_runningTools);
    };
    const auto ended = [this](qint64 processId) {
        m_runningTools.removeAll(processId);
        emit runningToolsChanged(m_runningTools);
    };
    connect(&m_tools, &ToolRunner::processStarted, this, started);
    connect(&m_tools, &ToolRunner::processEnded, this, ended);
    connect(&m_toolGroup, &ToolGroup::processStarted, this, started);
    connect(&m_toolGroup, &ToolGroup::processEnded, this, ended);
    connect(&m_chain, &StepChain::finished, this, [this](bool ranThrough) {
        if (m_concluded)
            m_concluded(ranThrough);
    });
}

Job::~Job()
{
    // A job goes with its owner: its worker and its tool must not outlive it.
    m_cancellation.request();
}

void Job::tearDown()
{
    // The request comes first: abandon blocks until the worker returns, and file work ends early
    // only if it sees the stop.
    m_cancellation.request();
    m_chain.abandon();
}

void Job::cancel()
{
    m_cancellation.request();
}

void Job::runSteps(QVector<JobStep> steps, std::function<void(bool)> concluded)
{
    m_running = true;
    m_concluded = std::move(concluded);
    m_chain.run(std::move(steps));
}

void Job::finishAfterLines(std::function<void()> emitFinished)
{
    m_lines.whenDrained([this, emitFinished] {
        m_progress.flush();
        // Cleared before the signal, so that a slot on finished already sees isRunning as false.
        m_running = false;
        emitFinished();
    });
}
