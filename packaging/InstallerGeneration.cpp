#include "packaging/InstallerGeneration.h"

#include "fsutil/DebugFilePruning.h"
#include "packaging/InstallerCompression.h"
#include "packaging/ToolStep.h"

#include <QDir>

namespace {

// robocopy reports success with any exit code below 8.
constexpr int robocopyHighestSuccessCode = 7;

const QString repositoryFolder = QStringLiteral("output/repository");
const QString offlineStepName = QStringLiteral("binarycreator offline_install");

// The offline installer's invocation, taking its packages from `source`:
// "-p packages", or "--repository" and a repository built from them.
ToolInvocation offlineInstaller(const PackagingContext &context, const QStringList &compression,
                                const QStringList &source)
{
    return {joinPath(context.inputs.qtifwBinFolder, QStringLiteral("binarycreator.exe")),
            QStringList{QStringLiteral("-v")} + compression
                + QStringList{QStringLiteral("-c"), QStringLiteral("config/config.xml")} + source
                + QStringList{QStringLiteral("output/offline_installer_") + context.versionString},
            context.inputs.stagingFolder, context.world.limits.offlineInstallerMs};
}

// Takes the archives repogen has just compressed instead of compressing the
// packages a second time, which roughly halves the stage when both
// installers are wanted. A framework too old for --repository, or anything
// else that makes that attempt fail, falls back to the packages; only the
// second attempt can fail the step.
void buildOfflineInstallerFromRepository(PackagingContext &context, const QStringList &compression)
{
    const ToolOutcome fromRepository = context.world.tools.run(
        offlineInstaller(context, compression, {QStringLiteral("--repository"), repositoryFolder}),
        [&context](const ToolOutcome &outcome) {
            if (outcome.succeeded())
                return offlineStepName + QStringLiteral(" success.");
            // The run says it was cancelled, once, when it unwinds.
            if (outcome.end == ToolOutcome::End::Cancelled || context.cancelled())
                return QString();
            return QStringLiteral("%1 from %2 failed: %3; building it from packages")
                .arg(offlineStepName, repositoryFolder, outcome.failureReason());
        });
    if (fromRepository.succeeded() || fromRepository.end == ToolOutcome::End::Cancelled || context.cancelled())
        return;
    runToolStep(context, offlineStepName,
                offlineInstaller(context, compression, {QStringLiteral("-p"), QStringLiteral("packages")}));
}

} // namespace

StageEnd generateInstallers(PackagingContext &context)
{
    const QString &staging = context.inputs.stagingFolder;
    // robocopy runs in the payload folder, so a staging folder typed as a
    // relative path would otherwise send the runtime into the payload.
    const QString runtimeTarget =
        absoluteCleanPath(joinPath(staging, QStringLiteral("packages/RuntimeEnv/data/RuntimeEnv")));

    // Both paths are absolute, so the folder only matters to robocopy's own
    // log; it is named here rather than inherited from the deployment so the
    // stage does not depend on which tool happened to run before it.
    runToolStep(context, QStringLiteral("robocopy RuntimeEnv"),
                {QStringLiteral("robocopy"),
                 {joinPath(context.sourceTree, QStringLiteral("3rdparty/win/bin/RuntimeEnv")), runtimeTarget,
                  QStringLiteral("/E"), QStringLiteral("/NP")},
                 context.payloadFolder, context.world.limits.runtimeCopyMs},
                robocopyHighestSuccessCode);

    if (context.cancelled())
        return StageEnd::EndRun;
    for (const QString &name : pruneDebugLibraries(runtimeTarget, context.log()))
        context.failedSteps.append(QStringLiteral("remove ") + name);
    QDir().mkpath(joinPath(staging, QStringLiteral("output")));
    runInstallerTools(context);
    return StageEnd::GoOn;
}

void runInstallerTools(PackagingContext &context)
{
    const QString &staging = context.inputs.stagingFolder;
    const QString &qtifw = context.inputs.qtifwBinFolder;
    const ToolLimits &limits = context.world.limits;
    const QStringList compression = compressionArguments(context.world.compression, context.log());
    const QString binarycreator = joinPath(qtifw, QStringLiteral("binarycreator.exe"));

    bool repositoryBuilt = false;
    if (context.world.onlineWanted()) {
        repositoryBuilt = runToolStep(
            context, QStringLiteral("repogen repository"),
            {joinPath(qtifw, QStringLiteral("repogen")),
             QStringList{QStringLiteral("-v"), QStringLiteral("--update-new-components")} + compression
                 + QStringList{QStringLiteral("-p"), QStringLiteral("packages"), repositoryFolder},
             staging, limits.repositoryMs});
        runToolStep(context, QStringLiteral("binarycreator online_installer"),
                    {binarycreator,
                     QStringList{QStringLiteral("-v"), QStringLiteral("--online-only")} + compression
                         + QStringList{QStringLiteral("-c"), QStringLiteral("config/config.xml"),
                                       QStringLiteral("-p"), QStringLiteral("packages"),
                                       QStringLiteral("output/online_installer_") + context.versionString},
                     staging, limits.onlineInstallerMs});
    }
    if (!context.world.offlineWanted())
        return;
    if (repositoryBuilt)
        buildOfflineInstallerFromRepository(context, compression);
    else
        runToolStep(context, offlineStepName,
                    offlineInstaller(context, compression, {QStringLiteral("-p"), QStringLiteral("packages")}));
}
