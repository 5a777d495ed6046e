#include "packaging/InstallerGeneration.h"

#include "fsutil/DebugFilePruning.h"
#include "packaging/ToolStep.h"

#include <QDir>

namespace {

// robocopy reports success with any exit code below 8.
constexpr int robocopyHighestSuccessCode = 7;

} // namespace

StageEnd generateInstallers(PackagingContext &context)
{
    const QString &staging = context.inputs.stagingFolder;
    const QString &qtifw = context.inputs.qtifwBinFolder;
    const ToolLimits &limits = context.world.limits;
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
                 context.payloadFolder, limits.runtimeCopyMs},
                robocopyHighestSuccessCode);

    if (context.cancelled())
        return StageEnd::EndRun;
    for (const QString &name : pruneDebugLibraries(runtimeTarget, context.log()))
        context.failedSteps.append(QStringLiteral("remove ") + name);
    QDir().mkpath(joinPath(staging, QStringLiteral("output")));

    const QString binarycreator = joinPath(qtifw, QStringLiteral("binarycreator.exe"));
    if (context.world.onlineWanted()) {
        runToolStep(context, QStringLiteral("repogen repository"),
                    {joinPath(qtifw, QStringLiteral("repogen")),
                     {QStringLiteral("-v"), QStringLiteral("--update-new-components"), QStringLiteral("-p"),
                      QStringLiteral("packages"), QStringLiteral("output/repository")},
                     staging, limits.repositoryMs});
        runToolStep(context, QStringLiteral("binarycreator online_installer"),
                    {binarycreator,
                     {QStringLiteral("-v"), QStringLiteral("--online-only"), QStringLiteral("-c"),
                      QStringLiteral("config/config.xml"), QStringLiteral("-p"), QStringLiteral("packages"),
                      QStringLiteral("output/online_installer_") + context.versionString},
                     staging, limits.onlineInstallerMs});
    }
    if (context.world.offlineWanted()) {
        runToolStep(context, QStringLiteral("binarycreator offline_install"),
                    {binarycreator,
                     {QStringLiteral("-v"), QStringLiteral("-c"), QStringLiteral("config/config.xml"),
                      QStringLiteral("-p"), QStringLiteral("packages"),
                      QStringLiteral("output/offline_installer_") + context.versionString},
                     staging, limits.offlineInstallerMs});
    }
    return StageEnd::GoOn;
}
