/*
 * Runs six packaging stages in a fixed order on the calling thread and turns their outcome into a
 * result and a closing log line. The stages share one PackagingContext, through which the focus
 * and the failed steps reach the end of the run.
 */
#include "packaging/PackagingRun.h"

#include "packaging/InstallerGeneration.h"
#include "packaging/PackagingContext.h"
#include "packaging/PayloadAssembly.h"
#include "packaging/PluginRefresh.h"
#include "packaging/Preconditions.h"
#include "packaging/StagingTree.h"
#include "packaging/VersionStamping.h"
#include "tools/LogSink.h"

#include <QCoreApplication>
#include <QDir>

HostFolders hostFoldersOfThisProcess()
{
    return {QDir::currentPath(), QCoreApplication::applicationDirPath(), QDir::homePath()};
}

PackagingResult runPackaging(const PackagingInputs &inputs, const PackagingWorld &world)
{
    using Stage = StageEnd (*)(PackagingContext &);
    static constexpr Stage stages[] = {
        checkPreconditions, prepareStagingTree, stampVersion,
        assemblePayload,    refreshPlugins,     generateInstallers,
    };

    PackagingContext context(inputs, world);
    for (const Stage stage : stages) {
        // Cancellation is looked at before the stage's own verdict, so a stage that returns EndRun
        // because of a stop counts as Cancelled, not Stopped.
        const StageEnd end = stage(context);
        // A stage cut short by the operator says nothing of its own: the
        // one line is the cancellation.
        if (context.cancelled()) {
            world.log.appendLine(QStringLiteral("打包已取消"));
            return {RunEnding::Cancelled, FocusTarget::None};
        }
        if (end == StageEnd::EndRun)
            return {RunEnding::Stopped, context.focus};
    }

    // Failed steps don't break the loop; two of them end as one line, joined by a comma.
    if (!context.failedSteps.isEmpty()) {
        world.log.appendLine(
            QStringLiteral("打包未完成，失败的步骤：%1").arg(context.failedSteps.join(QStringLiteral(", "))));
        return {RunEnding::StepsFailed, FocusTarget::None};
    }
    world.log.appendLine(QStringLiteral("打包完成,可上传至服务器"));
    return {RunEnding::Completed, FocusTarget::None};
}
