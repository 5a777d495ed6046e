#include "command/ReleaseCommand.h"

#include "packaging/PackagingRun.h"
#include "packaging/PluginRefresh.h"
#include "publish/KeychainCredentialStore.h"
#include "publish/ReleaseUpload.h"
#include "publish/ShareConnection.h"
#include "settings/AppSettings.h"
#include "settings/ToolCheck.h"
#include "settings/ToolPaths.h"
#include "tools/Cancellation.h"
#include "tools/GitVersion.h"
#include "tools/LogSink.h"
#include "tools/ToolProcess.h"
#include "tools/ToolRunner.h"

#include <QCoreApplication>
#include <QDate>

namespace {

void processPendingEvents()
{
    QCoreApplication::processEvents();
}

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
        return ExitStatus::StoppedEarly;
    case UploadOutcome::ConnectionRefused:
    case UploadOutcome::Incomplete:
        return ExitStatus::StepsFailed;
    }
    return ExitStatus::StepsFailed;
}

} // namespace

ReleaseCommand::ReleaseCommand(LogSink &log, const Cancellation &cancellation, const HostFolders &host)
    : m_log(log)
    , m_cancellation(cancellation)
    , m_host(host)
{
}

ExitStatus ReleaseCommand::run(const CommandRequest &request)
{
    if (const auto refusal = settingsFileRefusal(settingsFilePath())) {
        m_log.appendLine(*refusal);
        return ExitStatus::StoppedEarly;
    }
    if (request.action == CommandRequest::Action::Upload) {
        const ToolLocations stored = effectiveToolLocations(settingsFilePath());
        return upload(request.stagingFolder.value_or(stored.stagingFolder));
    }
    return package(request);
}

ExitStatus ReleaseCommand::package(const CommandRequest &request)
{
    const ToolLocations stored = effectiveToolLocations(settingsFilePath());
    const PackagingInputs inputs{toolFolder(request.qtBinFolder.value_or(stored.qtBinFolder)),
                                 toolFolder(request.qtifwBinFolder.value_or(stored.qtifwBinFolder)),
                                 request.stagingFolder.value_or(stored.stagingFolder), request.productExecutable,
                                 request.projectFile};
    if (!checkToolLocations(inputs.qtBinFolder, inputs.qtifwBinFolder, m_log).bothFound())
        return ExitStatus::StoppedEarly;

    ToolProcess process(m_log);
    ToolRunner tools(process, m_log, &m_cancellation);
    const SiteSettings site = loadSiteSettings(settingsFilePath());
    const PackagingWorld world{
        m_log,
        tools,
        [&request] { return request.online; },
        [&request] { return request.offline; },
        processPendingEvents,
        [this](const QString &folder) { return querySourceVersion(folder, m_log); },
        QDate::currentDate(),
        pluginShareFolder(site.pluginServer),
        ToolLimits(),
        m_host,
        &m_cancellation,
        InstallerCompression{installerCompressionKey(), site.installerCompression},
    };
    const PackagingResult result = runPackaging(inputs, world);
    if (!result.uploadReady() || !request.uploadAfterPackaging)
        return exitStatusOf(result.ending);
    return upload(inputs.stagingFolder);
}

ExitStatus ReleaseCommand::upload(const QString &stagingFolder)
{
    const SiteSettings site = loadSiteSettings(settingsFilePath());
    const auto connection = makeShareConnection();
    KeychainCredentialStore credentials;
    const UploadOutcome outcome =
        uploadRelease(stagingFolder, {site.releaseServer, releaseServerKey(), site.releaseUser}, *connection,
                      credentials, m_log, processPendingEvents, &m_cancellation);
    return exitStatusOf(outcome);
}
