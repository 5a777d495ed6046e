#include "packaging/Preconditions.h"

#include "packaging/PayloadAssembly.h"
#include "packaging/StagingGuard.h"
#include "tools/LogSink.h"
#include "tools/ProgressSink.h"

StageEnd checkPreconditions(PackagingContext &context)
{
    context.progress().beginStage(QStringLiteral("检查"));
    if (context.inputs.productExecutable.isEmpty()) {
        context.focus = FocusTarget::ProductPicker;
        context.log().appendLine(QStringLiteral("请先选择Starlingcraft.exe"));
        return StageEnd::EndRun;
    }
    if (context.inputs.projectFile.isEmpty()) {
        context.focus = FocusTarget::ProjectPicker;
        context.log().appendLine(QStringLiteral("请先选择KORPA.pro"));
        return StageEnd::EndRun;
    }
    // Emptying the wrong folder loses data, so the folder is judged first.
    const QString &staging = context.inputs.stagingFolder;
    const HostFolders &host = context.world.host;
    QStringList productInputs{context.productFolder, pluginBuildFolder(context.productFolder)};
    for (const PayloadFile &file : payloadFileList(context.productFolder, context.sourceTree, context.inputs.qtBinFolder))
        productInputs.append(file.sourceFolder);
    const ProtectedFolders protectedFolders{
        context.sourceTree,
        // The build that holds the product's release folder, its plug-ins
        // and the auxiliary programs.
        joinPath(context.productFolder, QStringLiteral("../..")),
        productInputs,
        context.inputs.qtBinFolder,
        context.inputs.qtifwBinFolder,
        host.working,
        host.program,
        host.home,
    };
    switch (judgeStagingFolder(staging, protectedFolders)) {
    case StagingVerdict::Safe:
        return StageEnd::GoOn;
    case StagingVerdict::NotSet:
        context.focus = FocusTarget::StagingPicker;
        context.log().appendLine(QStringLiteral("请先设置打包文件夹"));
        return StageEnd::EndRun;
    case StagingVerdict::Unsafe:
        context.focus = FocusTarget::StagingPicker;
        context.log().appendLine(QStringLiteral("打包文件夹不安全，不能清空：%1").arg(staging));
        return StageEnd::EndRun;
    }
    // A verdict nobody handled must not let the folder be emptied.
    return StageEnd::EndRun;
}
