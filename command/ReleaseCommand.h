#pragma once

#include "command/CommandLine.h"
#include "command/ExitStatus.h"
#include "jobs/Job.h"
#include "tools/Cancellation.h"
#include "tools/LogSink.h"

#include <QObject>
#include <QPointer>

#include <optional>

struct ReleaseRecord;

// The console face of the tool: the same packaging run and upload as the
// window, with the same lines, for a pipeline instead of an operator.
// Values the command line leaves out come from settings.ini in the working
// folder, which the command never writes.
class ReleaseCommand : public QObject
{
    Q_OBJECT

public:
    explicit ReleaseCommand(LogSink &log, QObject *parent = nullptr);

    // Returns at once; `finished` gives the exit status.
    void start(const CommandRequest &request);

    // The interrupt: from any thread, stops the job that is running and
    // every later one.
    void interrupt();

signals:
    // How far the job under way is, as the job tells it.
    void progress(const JobProgress &progress);
    void finished(ExitStatus status);

private:
    // Passes every line on and keeps the last, which is what stopped a run
    // that never got as far as its job.
    class LastLineLog final : public LogSink
    {
    public:
        explicit LastLineLog(LogSink &log) : m_log(log) {}
        void appendLine(const QString &text) override;
        QString lastLine() const { return m_lastLine; }

    private:
        LogSink &m_log;
        QString m_lastLine;
    };

    void package(const CommandRequest &request);
    void report(const std::optional<QString> &reportFile, const ReleaseRecord &record);
    void upload(const QString &stagingFolder);
    void follow(Job *job);
    void conclude(ExitStatus status);

    LastLineLog m_lastLineLog;
    LogSink &m_log;
    Cancellation m_interrupt;
    QPointer<Job> m_job;
};
