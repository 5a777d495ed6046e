#include "tools/ToolGroup.h"

#include "tools/Cancellation.h"
#include "tools/ToolProcess.h"

#include <QMetaObject>

#include <memory>
#include <vector>

// One start of the group: the tools' processes and runners, and the stop
// they share, which the operator's stop and the first failure both request.
class ToolGroup::Batch : public QObject
{
public:
    Batch(ToolGroup &group, LogSink &log, const Cancellation *operatorStop, QTextCodec *codec)
        : QObject(&group)
        , m_group(group)
        , m_log(log)
        , m_codec(codec)
    {
        if (operatorStop) {
            connect(operatorStop, &Cancellation::requested, &m_stop, &Cancellation::request);
            if (operatorStop->isRequested())
                m_stop.request();
        }
    }

    void start(const QVector<ToolCall> &calls)
    {
        m_outcomes.resize(calls.size());
        if (calls.isEmpty()) {
            QMetaObject::invokeMethod(this, [this] { m_group.batchEnded(this, m_outcomes); }, Qt::QueuedConnection);
            return;
        }
        // Every runner exists before the first start, so that a tool that
        // fails at once can stop the others.
        for (int i = 0; i < calls.size(); ++i) {
            m_members.push_back(std::make_unique<Member>(m_log, m_codec, m_stop));
            const ToolRunner &runner = m_members.back()->runner;
            connect(&runner, &ToolRunner::finished, this, [this, i](const ToolOutcome &outcome) { ended(i, outcome); });
            connect(&runner, &ToolRunner::processStarted, &m_group, &ToolGroup::processStarted);
            connect(&runner, &ToolRunner::processEnded, &m_group, &ToolGroup::processEnded);
        }
        for (int i = 0; i < calls.size(); ++i)
            m_members.at(static_cast<std::size_t>(i))->runner.start(calls.at(i).invocation, calls.at(i).completionLine);
    }

private:
    struct Member
    {
        Member(LogSink &log, QTextCodec *codec, const Cancellation &stop)
            : process(log, nullptr, codec)
            , runner(process, log, &stop)
        {
        }

        // The runner goes first: it ends a tool that still runs before its
        // process goes.
        ToolProcess process;
        ToolRunner runner;
    };

    void ended(int index, const ToolOutcome &outcome)
    {
        m_outcomes[index] = outcome;
        ++m_ended;
        if (!outcome.succeeded())
            m_stop.request();
        if (m_ended == m_outcomes.size())
            m_group.batchEnded(this, m_outcomes);
    }

    ToolGroup &m_group;
    LogSink &m_log;
    QTextCodec *const m_codec;
    Cancellation m_stop;
    std::vector<std::unique_ptr<Member>> m_members;
    QVector<ToolOutcome> m_outcomes;
    int m_ended = 0;
};

ToolGroup::ToolGroup(LogSink &log, const Cancellation *cancellation, QObject *parent, QTextCodec *codec)
    : QObject(parent)
    , m_log(log)
    , m_cancellation(cancellation)
    , m_codec(codec)
{
}

ToolGroup::~ToolGroup()
{
    // Nothing a job started outlives it, and the tools' lines must not
    // reach a log that goes with the job.
    delete m_batch;
}

bool ToolGroup::start(const QVector<ToolCall> &calls)
{
    if (m_batch)
        return false;
    m_batch = new Batch(*this, m_log, m_cancellation, m_codec);
    m_batch->start(calls);
    return true;
}

void ToolGroup::batchEnded(Batch *batch, const QVector<ToolOutcome> &outcomes)
{
    // Called from inside one of the batch's runners: the batch goes once
    // that call has returned.
    if (batch != m_batch)
        return;
    m_batch = nullptr;
    batch->deleteLater();
    emit finished(outcomes);
}
