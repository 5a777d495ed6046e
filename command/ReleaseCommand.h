#pragma once

#include "command/CommandLine.h"
#include "command/ExitStatus.h"
#include "jobs/Job.h"
#include "publish/ReleaseUpload.h"
#include "tools/Cancellation.h"

#include <QObject>
#include <QPointer>

#include <optional>

class LogSink;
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
    void package(const CommandRequest &request);
    void report(const std::optional<QString> &reportFile, const ReleaseRecord &record);
    void upload(const QString &stagingFolder, const UploadOptions &options);
    void follow(Job *job);
    void conclude(ExitStatus status);

    LogSink &m_log;
    Cancellation m_interrupt;
    QPointer<Job> m_job;
};
