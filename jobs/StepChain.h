#pragma once

#include "tools/ToolGroup.h"
#include "tools/ToolRunner.h"

#include <QObject>
#include <QVector>

#include <functional>
#include <optional>

class Cancellation;
class QThread;

// How a step hands over: the chain goes on, or it ends here; or the same
// step runs once more, for work given out in rounds (tools started a few
// at a time).
enum class StageEnd { GoOn, EndRun, Again };

// One link of a job's chain: file work for the worker thread, a tool for the
// tool runner, tools that run at once on the tool group, or a call that
// answers later on the job's thread (a credential store's look-up); one of
// the four.
struct JobStep
{
    // Runs on a worker thread, so that copies of gigabytes never hold the
    // window; it reports through a log that any thread may use.
    std::function<StageEnd()> fileWork;
    // Runs on the job's thread and says which tool to start; none passes the
    // step over.
    std::function<std::optional<ToolCall>()> tool;
    // Runs on the job's thread with the tool's outcome.
    std::function<StageEnd(const ToolOutcome &)> toolEnded;
    // Runs on the job's thread and says which tools to start together; none
    // passes the step over.
    std::function<QVector<ToolCall>()> tools;
    // Runs on the job's thread with their outcomes, in the order of the calls.
    std::function<StageEnd(const QVector<ToolOutcome> &)> toolsEnded;
    // Runs on the job's thread and calls its argument once it is done.
    std::function<void(std::function<void(StageEnd)>)> later;
    // File work that puts back what an earlier step took apart: it runs
    // even when the operator stopped the run before it, so that a stop
    // never leaves a tree in a shape no run produces. Its end cannot
    // resume the run.
    bool evenAfterStop = false;

    static JobStep files(std::function<StageEnd()> work);
    static JobStep restoring(std::function<StageEnd()> work);
    static JobStep answeredLater(std::function<void(std::function<void(StageEnd)>)> call);
    static JobStep toolStep(std::function<std::optional<ToolCall>()> tool,
                            std::function<StageEnd(const ToolOutcome &)> ended = {});
    static JobStep toolGroupStep(std::function<QVector<ToolCall>()> tools,
                                 std::function<StageEnd(const QVector<ToolOutcome> &)> ended);
};

// Walks a job's steps one after another without ever waiting: file work is
// handed to a worker thread whose end continues the chain, a tool is started
// on the runner and tools that run at once on the group, whose `finished`
// continues it. The chain ends after the last step, after a step that ends
// it, or at the operator's stop, which is seen between any two steps and
// inside them (the runner and the group end their tools, the file work asks
// between pieces; a step answered later is given up on at once, and its late
// answer ignored). After a stop only the steps that restore what an earlier
// step took apart still run.
class StepChain : public QObject
{
    Q_OBJECT

public:
    StepChain(ToolRunner &tools, ToolGroup &toolGroup, const Cancellation &cancellation, QObject *parent = nullptr);
    ~StepChain() override;

    void run(QVector<JobStep> steps);

    // Only for the teardown of a job that is going away mid-work, after its
    // cancellation: waits for the file work to see the stop, so that it
    // never outlives what it writes to.
    void abandon();

signals:
    // ranThrough: every step ran and none ended the chain early. The
    // operator's stop is for the caller to read from its cancellation.
    void finished(bool ranThrough);

private:
    void next();
    void stepEnded(StageEnd end);
    void conclude(bool ranThrough);

    ToolRunner &m_tools;
    ToolGroup &m_toolGroup;
    const Cancellation &m_cancellation;
    QVector<JobStep> m_steps;
    int m_current = -1;
    bool m_running = false;
    // The answered-later step under way, if any: answers to an earlier one
    // (or to one the stop gave up on) are told apart by their number.
    bool m_awaitingAnswer = false;
    quint64 m_answersAwaited = 0;
    QThread *m_worker = nullptr;
    StageEnd m_workerEnd = StageEnd::GoOn;
    bool m_stopped = false;  // the operator's stop was seen; only restoring steps still run
};
