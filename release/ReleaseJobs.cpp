/*
 * Builds the packaging and upload jobs from the site settings and the caller's request, and ties a
 * log file to each before handing it back. worldFor gathers settings, host, date and the request's
 * choices into the one value a PackagingJob is made with. keepLog then writes the header and
 * connects the job's lines to the file, so it has to run before the caller starts the job.
 */
#include "release/ReleaseJobs.h"

#include "release/RunLogHeader.h"

#include "jobs/Job.h"
#include "packaging/PackagingJob.h"
#include "packaging/PluginRefresh.h"
#include "packaging/ReleaseRecording.h"
#include "publish/KeychainCredentialStore.h"
#include "publish/ReleaseUpload.h"
#include "publish/ShareConnection.h"
#include "settings/AppSettings.h"
#include "tools/LogSink.h"
#include "tools/RunLogFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {

void keepLog(Job &job, const QString &kind, const QStringList &header)
{
    // The job is the parent, so the log file object is deleted with it and needs no other owner.
    auto *file = new RunLogFile(runLogFolder(), kind, QDateTime::currentDateTime(), &job);
    // Written before the job's lines are connected, which keeps the header at the top of the file.
    for (const QString &line : header)
        file->append(line);
    QObject::connect(&job, &Job::line, file, &RunLogFile::append);
    // Said in the console, where the operator reads, and so nowhere else:
    // this is the one line the file will not have.
    LogSink &log = job.log();
    // With the job as context object the connection ends with it, so the lambda is not called on
    // the log of a job that is gone.
    QObject::connect(file, &RunLogFile::failed, &job, [&log](const QString &line) { log.appendLine(line); });
    // A failure while the file was opened or the header written came before the connection above,
    // and its signal reached nobody; failureLine() still has it.
    if (!file->failureLine().isNull())
        log.appendLine(file->failureLine());
}

PackagingWorld worldFor(const PackagingRequest &request)
{
    const SiteSettings site = loadSiteSettings(settingsFilePath());
    PackagingWorld world;
    world.online = request.online;
    world.offline = request.offline;
    world.today = QDate::currentDate();
    world.pluginShareFolder = pluginShareFolder(site.pluginServer);
    world.pluginServerKey = pluginServerKey();
    world.emptyUnrecognisedStaging = request.emptyUnrecognisedStaging;
    // Without a release server the folder keeps its default, instead of a path built from an empty
    // server name.
    if (!site.releaseServer.isEmpty())
        world.releaseShareFolder = releaseRepositoryPath(site.releaseServer);
    world.host = hostFoldersOfThisProcess();
    world.compression = InstallerCompression{installerCompressionKey(), site.installerCompression};
    world.threads = InstallerThreads{installerThreadsKey(), site.installerThreads, QThread::idealThreadCount()};
    world.archiveCacheFolder = site.archiveCacheFolder;
    world.archiveCacheBytes = site.archiveCacheBytes;
    world.proof = ReleaseProofOptions{installerVerifyKey(), site.installerVerify, site.archiveReader, archiveReaderKey()};
    return world;
}

} // namespace

QString runLogFolder()
{
    // Taken from the absolute folder of the settings file: /work/settings.ini gives /work/logs.
    return QFileInfo(settingsFilePath()).absoluteDir().filePath(QStringLiteral("logs"));
}

PackagingJob *makePackagingJob(const PackagingRequest &request, StartedFrom startedFrom, QObject *parent)
{
    auto *job = new PackagingJob(request.inputs, worldFor(request), parent);
    keepLog(*job, QStringLiteral("package"),
            runLogHeaderOfThisProcess(startedFrom).packagingLines(request, loadSiteSettings(settingsFilePath())));
    return job;
}

UploadJob *makeUploadJob(const QString &stagingFolder, const UploadOptions &options, StartedFrom startedFrom,
                         QObject *parent)
{
    const SiteSettings site = loadSiteSettings(settingsFilePath());
    auto connection = makeShareConnection();
    auto credentials = std::make_unique<KeychainCredentialStore>();
    auto *job = new UploadJob(stagingFolder, {site.releaseServer, releaseServerKey(), site.releaseUser}, *connection,
                              *credentials, parent);
    // The job was built on references to these two objects, which would be destroyed at the end of
    // this function. Moving the pointers into the job keeps the objects alive at the same
    // addresses, so the references stay good.
    job->adopt(std::move(connection), std::move(credentials));
    job->setOptions(options);
    keepLog(*job, QStringLiteral("upload"), runLogHeaderOfThisProcess(startedFrom).uploadLines(stagingFolder, site));
    return job;
}

ReleaseShare configuredReleaseShare()
{
    const SiteSettings site = loadSiteSettings(settingsFilePath());
    return {site.releaseServer, releaseServerKey(), site.releaseUser};
}

ReleaseRecord recordOfRunNotStarted(const PackagingRequest &request, const QString &stoppingLine)
{
    // Declared before the context that is handed it, so that it is destroyed after it.
    NoLog silent;
    const PackagingContext context(request.inputs, worldFor(request), silent);
    ReleaseRecord record = recordOfRun(context, RunEnding::Stopped, QDateTime::currentDateTime());
    // Set after recordOfRun, so the caller's line is the one that stands in the record.
    record.endingLine = stoppingLine;
    return record;
}
