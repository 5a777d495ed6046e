#pragma once

#include "command/CommandLine.h"
#include "command/ExitStatus.h"
#include "jobs/Job.h"
#include "packaging/ReleaseRecord.h"
#include "publish/ReleaseUpload.h"
#include "tools/Cancellation.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class LogSink;
enum class UploadOutcome;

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

    // Lines for standard error once the command has finished, after its
    // last line on standard output: a report that could not be written.
    QStringList errorLines() const { return m_errorLines; }

signals:
    // How far the job under way is, as the job tells it.
    void progress(const JobProgress &progress);
    void finished(ExitStatus status);

private:
    void package(const CommandRequest &request);
    void skipUpload(ReleaseRecord &record);
    void uploadAfter(const QString &stagingFolder, const ReleaseRecord &runRecord);
    void upload(const QString &stagingFolder, const std::function<void(UploadOutcome)> &done);
    void follow(Job *job);
    // Writes the report, when one was asked for, then ends the command.
    void conclude(ExitStatus status, const std::optional<ReleaseRecord> &record = std::nullopt);

    LogSink &m_log;
    Cancellation m_interrupt;
    QPointer<Job> m_job;
    std::optional<QString> m_reportFile;
    UploadOptions m_uploadOptions;
    QString m_lastLine;  // the last line a job gave
    QStringList m_errorLines;
};
