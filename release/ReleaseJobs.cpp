#include "release/ReleaseJobs.h"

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

void keepLog(Job &job, const QString &kind)
{
    auto *file = new RunLogFile(runLogFolder(), kind, QDateTime::currentDateTime(), &job);
    QObject::connect(&job, &Job::line, file, &RunLogFile::append);
}

PackagingWorld worldFor(const PackagingRequest &request)
{
    const SiteSettings site = loadSiteSettings(settingsFilePath());
    PackagingWorld world;
    world.online = request.online;
    world.offline = request.offline;
    world.today = QDate::currentDate();
    world.pluginShareFolder = pluginShareFolder(site.pluginServer);
    if (!site.releaseServer.isEmpty())
        world.releaseShareFolder = releaseRepositoryPath(site.releaseServer);
    world.host = hostFoldersOfThisProcess();
    world.compression = InstallerCompression{installerCompressionKey(), site.installerCompression};
    world.threads = InstallerThreads{installerThreadsKey(), site.installerThreads, QThread::idealThreadCount()};
    world.proof = ReleaseProofOptions{installerVerifyKey(), site.installerVerify, site.archiveReader, archiveReaderKey()};
    return world;
}

} // namespace

QString runLogFolder()
{
    return QFileInfo(settingsFilePath()).absoluteDir().filePath(QStringLiteral("logs"));
}

PackagingJob *makePackagingJob(const PackagingRequest &request, QObject *parent)
{
    auto *job = new PackagingJob(request.inputs, worldFor(request), parent);
    keepLog(*job, QStringLiteral("package"));
    return job;
}

UploadJob *makeUploadJob(const QString &stagingFolder, QObject *parent)
{
    const SiteSettings site = loadSiteSettings(settingsFilePath());
    auto connection = makeShareConnection();
    auto credentials = std::make_unique<KeychainCredentialStore>();
    auto *job = new UploadJob(stagingFolder, {site.releaseServer, releaseServerKey(), site.releaseUser}, *connection,
                              *credentials, parent);
    job->adopt(std::move(connection), std::move(credentials));
    keepLog(*job, QStringLiteral("upload"));
    return job;
}

ReleaseRecord recordOfRunNotStarted(const PackagingRequest &request, const QString &stoppingLine)
{
    NoLog silent;
    const PackagingContext context(request.inputs, worldFor(request), silent);
    ReleaseRecord record = recordOfRun(context, RunEnding::Stopped, QDateTime::currentDateTime());
    record.endingLine = stoppingLine;
    return record;
}
