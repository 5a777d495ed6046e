#include "command/ReleaseCommand.h"

#include "jobs/Job.h"
#include "packaging/PackagingJob.h"
#include "packaging/ReleaseRecord.h"
#include "packaging/StagingLayout.h"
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

QString uploadOutcomeName(UploadOutcome outcome)
{
    switch (outcome) {
    case UploadOutcome::Uploaded:
        return QStringLiteral("uploaded");
    case UploadOutcome::NotConfigured:
        return QStringLiteral("not-configured");
    case UploadOutcome::NothingToUpload:
        return QStringLiteral("nothing-to-upload");
    case UploadOutcome::Refused:
        return QStringLiteral("refused");
    case UploadOutcome::ConnectionRefused:
        return QStringLiteral("connection-refused");
    case UploadOutcome::Incomplete:
        return QStringLiteral("incomplete");
    case UploadOutcome::Cancelled:
        return QStringLiteral("cancelled");
    case UploadOutcome::ShareBusy:
        return QStringLiteral("share-busy");
    case UploadOutcome::OlderThanShare:
        return QStringLiteral("older-than-share");
    }
    return QStringLiteral("incomplete");
}

// What `upload --report` says of the run: the record the upload went by,
// or, where the staging folder holds none it can read, a record of no
// complete run.
ReleaseRecord recordBehindUpload(const QString &stagingFolder)
{
    const RecordReading reading = readReleaseRecord(StagingLayout(stagingFolder).record);
    if (reading.result == RecordReading::Result::Read)
        return reading.record;
    ReleaseRecord none;
    none.stagingFolder = stagingFolder;
    return none;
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
            request.offline,
            request.emptyStaging};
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
    m_reportFile = request.reportFile;
    m_uploadOptions = uploadOptionsOf(request);
    for (const QString &line : settingsFileLines(settingsFilePath()))
        m_log.appendLine(line);
    if (const auto refusal = settingsFileRefusal(settingsFilePath())) {
        m_log.appendLine(*refusal);
        // A settings file that is refused is not read at all.
        if (request.action == CommandRequest::Action::Package) {
            conclude(ExitStatus::StoppedEarly,
                     recordOfRunNotStarted(packagingRequestOf(request, ToolLocations{}), lastLineOf(*refusal)));
        } else {
            ReleaseRecord none;
            none.upload = UploadNote{uploadOutcomeName(UploadOutcome::NotConfigured), lastLineOf(*refusal)};
            conclude(ExitStatus::StoppedEarly, none);
        }
        return;
    }
    if (request.action == CommandRequest::Action::Upload) {
        const ToolLocations stored = effectiveToolLocations(settingsFilePath());
        const QString stagingFolder = request.stagingFolder.value_or(stored.stagingFolder);
        upload(stagingFolder, [this, stagingFolder](UploadOutcome outcome) {
            ReleaseRecord record = recordBehindUpload(stagingFolder);
            record.upload = UploadNote{uploadOutcomeName(outcome), m_lastLine};
            conclude(exitStatusOf(outcome), record);
        });
        return;
    }
    package(request);
}

void ReleaseCommand::package(const CommandRequest &request)
{
    const PackagingRequest packaging = packagingRequestOf(request, effectiveToolLocations(settingsFilePath()));
    LastLineLog checkLog(m_log);
    const bool uploadAfterwards = request.uploadAfterPackaging;
    if (!checkToolLocations(packaging.inputs.qtBinFolder, packaging.inputs.qtifwBinFolder, checkLog).bothFound()) {
        ReleaseRecord record = recordOfRunNotStarted(packaging, checkLog.lastLine());
        if (uploadAfterwards)
            skipUpload(record);
        conclude(ExitStatus::StoppedEarly, record);
        return;
    }
    // An upload that cannot happen is said before the run empties the
    // staging folder, not after half an hour of packaging.
    if (uploadAfterwards) {
        if (const auto problem = releaseShareSettingProblem(configuredReleaseShare())) {
            m_log.appendLine(*problem);
            conclude(ExitStatus::StoppedEarly, recordOfRunNotStarted(packaging, *problem));
            return;
        }
    }
    PackagingJob *const job = makePackagingJob(packaging, StartedFrom::Command, this);
    if (request.reportFile)
        job->describeEveryEnding();
    follow(job);
    const QString stagingFolder = packaging.inputs.stagingFolder;
    connect(job, &PackagingJob::finished, this,
            [this, job, uploadAfterwards, stagingFolder](const PackagingResult &result) {
        job->deleteLater();
        ReleaseRecord record = job->record();
        if (result.unrecognisedStaging)
            m_log.appendLine(QStringLiteral("确定要清空时，请加上 --empty-staging 再运行"));
        if (!uploadAfterwards) {
            conclude(exitStatusOf(result.ending), record);
            return;
        }
        if (result.uploadReady() && !m_interrupt.isRequested()) {
            uploadAfter(stagingFolder, record);
            return;
        }
        // After the operator's stop "打包已取消" stays the last line.
        if (result.ending == RunEnding::Cancelled)
            record.upload = UploadNote{uploadOutcomeName(UploadOutcome::Cancelled), m_lastLine};
        else
            skipUpload(record);
        conclude(exitStatusOf(result.ending), record);
    });
    job->start();
}

void ReleaseCommand::skipUpload(ReleaseRecord &record)
{
    // A pipeline that asked for the upload reads here that none was made.
    const QString notUploaded = QStringLiteral("未上传：打包没有完成");
    m_log.appendLine(notUploaded);
    record.upload = UploadNote{QStringLiteral("skipped"), notUploaded};
}

void ReleaseCommand::uploadAfter(const QString &stagingFolder, const ReleaseRecord &runRecord)
{
    upload(stagingFolder, [this, runRecord](UploadOutcome outcome) {
        ReleaseRecord record = runRecord;
        record.upload = UploadNote{uploadOutcomeName(outcome), m_lastLine};
        // The release is built but not published: a pipeline that would retry
        // only the upload must tell this from a run that failed.
        ExitStatus status = ExitStatus::PackagedNotUploaded;
        if (outcome == UploadOutcome::Uploaded)
            status = ExitStatus::Completed;
        else if (outcome == UploadOutcome::Cancelled)
            status = ExitStatus::Interrupted;
        conclude(status, record);
    });
}

void ReleaseCommand::upload(const QString &stagingFolder, const std::function<void(UploadOutcome)> &done)
{
    UploadJob *const job = makeUploadJob(stagingFolder, m_uploadOptions, StartedFrom::Command, this);
    follow(job);
    connect(job, &UploadJob::finished, this, [job, done](UploadOutcome outcome) {
        job->deleteLater();
        done(outcome);
    });
    job->start();
}

void ReleaseCommand::follow(Job *job)
{
    m_job = job;
    connect(job, &Job::line, this, [this](const QString &text) {
        m_lastLine = lastLineOf(text);
        m_log.appendLine(text);
    });
    connect(job, &Job::progress, this, &ReleaseCommand::progress);
    // An interrupt that came before the job existed stops it too.
    if (m_interrupt.isRequested())
        job->cancel();
}

void ReleaseCommand::conclude(ExitStatus status, const std::optional<ReleaseRecord> &record)
{
    m_job = nullptr;
    if (m_reportFile && record) {
        // A pipeline names a file in a folder of its own that may not be there yet.
        QDir().mkpath(QFileInfo(*m_reportFile).absolutePath());
        if (!writeReleaseRecord(*m_reportFile, *record)) {
            // The pipeline would otherwise go by a missing or an earlier
            // report: the command has failed, whatever the run did.
            m_errorLines.append(QStringLiteral("无法写入打包报告：%1").arg(*m_reportFile));
            if (status == ExitStatus::Completed)
                status = ExitStatus::StepsFailed;
        }
    }
    // Emitted from the event loop, so that a caller that has not yet entered
    // it still hears the end.
    QMetaObject::invokeMethod(this, [this, status] { emit finished(status); }, Qt::QueuedConnection);
}
