#include "command/ReleaseCommand.h"

#include "jobs/Job.h"
#include "packaging/PackagingJob.h"
#include "packaging/ReleaseRecord.h"
#include "publish/ReleaseUpload.h"
#include "release/ReleaseJobs.h"
#include "settings/AppSettings.h"
#include "settings/ToolCheck.h"
#include "settings/ToolPaths.h"
#include "tools/LogSink.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

namespace {

ExitStatus exitStatusOf(RunEnding ending)
{
    switch (ending) {
    case RunEnding::Completed:
        return ExitStatus::Completed;
    case RunEnding::StepsFailed:
        return ExitStatus::StepsFailed;
    case RunEnding::Stopped:
        return ExitStatus::StoppedEarly;
    case RunEnding::Cancelled:
        return ExitStatus::Interrupted;
    }
    return ExitStatus::StoppedEarly;
}

ExitStatus exitStatusOf(UploadOutcome outcome)
{
    switch (outcome) {
    case UploadOutcome::Uploaded:
        return ExitStatus::Completed;
    case UploadOutcome::Cancelled:
        return ExitStatus::Interrupted;
    case UploadOutcome::NotConfigured:
    case UploadOutcome::NothingToUpload:
    case UploadOutcome::Refused:
    case UploadOutcome::ShareBusy:
    case UploadOutcome::OlderThanShare:
        return ExitStatus::StoppedEarly;
    case UploadOutcome::ConnectionRefused:
    case UploadOutcome::Incomplete:
        return ExitStatus::StepsFailed;
    }
    return ExitStatus::StepsFailed;
}

// Passes every line on and keeps the last, which is what stopped a run
// that never got as far as its job.
class LastLineLog final : public LogSink
{
public:
    explicit LastLineLog(LogSink &log)
        : m_log(log)
    {
    }

    void appendLine(const QString &text) override
    {
        m_lastLine = lastLineOf(text);
        m_log.appendLine(text);
    }

    QString lastLine() const { return m_lastLine; }

private:
    LogSink &m_log;
    QString m_lastLine;
};

// The run the command line asks for, with what it leaves out taken from the
// stored settings.
PackagingRequest packagingRequestOf(const CommandRequest &request, const ToolLocations &stored)
{
    return {{toolFolder(request.qtBinFolder.value_or(stored.qtBinFolder)),
             toolFolder(request.qtifwBinFolder.value_or(stored.qtifwBinFolder)),
             request.stagingFolder.value_or(stored.stagingFolder), request.productExecutable, request.projectFile},
            request.online,
            request.offline};
}

UploadOptions uploadOptionsOf(const CommandRequest &request)
{
    UploadOptions options;
    options.allowOlder = request.allowOlder;
    options.verifyArchives = request.verify;
    return options;
}

} // namespace

ReleaseCommand::ReleaseCommand(LogSink &log, QObject *parent)
    : QObject(parent)
    , m_log(log)
{
    // The request comes from the interrupt's own thread; the job is stopped
    // from the command's thread, which never blocks, so at once.
    connect(&m_interrupt, &Cancellation::requested, this, [this] {
        if (m_job)
            m_job->cancel();
    });
}

void ReleaseCommand::interrupt()
{
    m_interrupt.request();
}

void ReleaseCommand::start(const CommandRequest &request)
{
    if (const auto refusal = settingsFileRefusal(settingsFilePath())) {
        m_log.appendLine(*refusal);
        // A settings file that is refused is not read at all.
        if (request.action == CommandRequest::Action::Package)
            report(request.reportFile,
                   recordOfRunNotStarted(packagingRequestOf(request, ToolLocations{}), lastLineOf(*refusal)));
        conclude(ExitStatus::StoppedEarly);
        return;
    }
    if (request.action == CommandRequest::Action::Upload) {
        const ToolLocations stored = effectiveToolLocations(settingsFilePath());
        upload(request.stagingFolder.value_or(stored.stagingFolder), uploadOptionsOf(request));
        return;
    }
    package(request);
}

void ReleaseCommand::package(const CommandRequest &request)
{
    const PackagingRequest packaging = packagingRequestOf(request, effectiveToolLocations(settingsFilePath()));
    LastLineLog checkLog(m_log);
    if (!checkToolLocations(packaging.inputs.qtBinFolder, packaging.inputs.qtifwBinFolder, checkLog).bothFound()) {
        report(request.reportFile, recordOfRunNotStarted(packaging, checkLog.lastLine()));
        conclude(ExitStatus::StoppedEarly);
        return;
    }
    PackagingJob *const job = makePackagingJob(packaging, this);
    if (request.reportFile)
        job->describeEveryEnding();
    follow(job);
    const bool uploadAfter = request.uploadAfterPackaging;
    const UploadOptions uploadOptions = uploadOptionsOf(request);
    const QString stagingFolder = packaging.inputs.stagingFolder;
    const std::optional<QString> reportFile = request.reportFile;
    connect(job, &PackagingJob::finished, this,
            [this, job, uploadAfter, uploadOptions, stagingFolder, reportFile](const PackagingResult &result) {
        job->deleteLater();
        report(reportFile, job->record());
        if (!result.uploadReady() || !uploadAfter || m_interrupt.isRequested()) {
            conclude(exitStatusOf(result.ending));
            return;
        }
        upload(stagingFolder, uploadOptions);
    });
    job->start();
}

void ReleaseCommand::report(const std::optional<QString> &reportFile, const ReleaseRecord &record)
{
    if (!reportFile)
        return;
    // A pipeline names a file in a folder of its own that may not be there yet.
    QDir().mkpath(QFileInfo(*reportFile).absolutePath());
    if (!writeReleaseRecord(*reportFile, record))
        m_log.appendLine(QStringLiteral("无法写入打包报告：%1").arg(*reportFile));
}

void ReleaseCommand::upload(const QString &stagingFolder, const UploadOptions &options)
{
    UploadJob *const job = makeUploadJob(stagingFolder, options, this);
    follow(job);
    connect(job, &UploadJob::finished, this, [this, job](UploadOutcome outcome) {
        job->deleteLater();
        conclude(exitStatusOf(outcome));
    });
    job->start();
}

void ReleaseCommand::follow(Job *job)
{
    m_job = job;
    connect(job, &Job::line, this, [this](const QString &text) { m_log.appendLine(text); });
    connect(job, &Job::progress, this, &ReleaseCommand::progress);
    // An interrupt that came before the job existed stops it too.
    if (m_interrupt.isRequested())
        job->cancel();
}

void ReleaseCommand::conclude(ExitStatus status)
{
    m_job = nullptr;
    // Emitted from the event loop, so that a caller that has not yet entered
    // it still hears the end.
    QMetaObject::invokeMethod(this, [this, status] { emit finished(status); }, Qt::QueuedConnection);
}
