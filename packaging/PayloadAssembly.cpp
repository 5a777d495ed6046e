/*
 * Fills the payload folder in three steps: single program files, then windeployqt, then whole
 * folder trees. The order matters because windeployqt works on the Starlingcraft.exe that the
 * first step put there. The list functions only compute source paths from the product folder, the
 * source tree and Qt's bin folder; the copying goes through the PackagingContext, which also
 * supplies the log, the progress and the stop check.
 */
#include "packaging/PayloadAssembly.h"

#include "fsutil/DirectoryCopy.h"
#include "fsutil/FileByteCount.h"
#include "fsutil/FileCopy.h"
#include "packaging/ToolStep.h"
#include "tools/LogSink.h"
#include "tools/ProgressSink.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A stop leaves without a log line. Otherwise the line ends in 1 for a copied file and 0 for
// anything else, but only Failed also logs a reason and adds a failed step, which keeps the run
// from ending as Completed.
void copySingleFile(PackagingContext &context, const QString &sourcePath, const QString &fileName)
{
    const std::function<void(qint64)> advance = context.progress().advancer();
    FileByteCount count(advance);
    QString reason;
    const FileCopyResult result = copyFileNoReplace(sourcePath, joinPath(context.layout.payload, fileName),
                                                    context.stopCheck(), &reason, count.piecesWritten());
    if (result == FileCopyResult::Stopped)
        return;
    // The stage total counts this file's full size, so bytes that were not copied are still
    // reported; without this the progress would stay short of its total after a skipped or failed
    // file.
    if (result != FileCopyResult::Copied)
        count.tellTheRest([&sourcePath] { return QFileInfo(sourcePath).size(); });
    const bool copied = result == FileCopyResult::Copied;
    context.log().appendLine(QStringLiteral("copy %1 %2").arg(fileName, QString::number(copied ? 1 : 0)));
    // A file the package template already placed there stays on purpose; a
    // file of the build that did not arrive leaves the payload incomplete.
    if (result == FileCopyResult::Failed) {
        context.log().appendLine(copyFailureReasonLine(reason));
        context.failedSteps.append(QStringLiteral("copy ") + fileName);
    }
}

} // namespace

QVector<PayloadFile> payloadFileList(const QString &productFolder, const QString &sourceTree,
                                     const QString &qtBinFolder)
{
    // Two levels up from the product folder: D:/w/bin/release gives
    // D:/w/AuxiliaryProgram/PhotoScrubber/release.
    const QString auxiliaryToolFolder =
        joinPath(absoluteCleanPath(QStringLiteral("../.."), productFolder),
                 QStringLiteral("AuxiliaryProgram/PhotoScrubber/release"));
    const QString runtimeFolder = joinPath(sourceTree, QStringLiteral("3rdparty/win/bin/RuntimeEnv"));
    return {
        {QStringLiteral("Starlingcraft.exe"), productFolder},
        {QStringLiteral("Starlingcraft.pdb"), productFolder},
        {QStringLiteral("PhotoScrubber.exe"), auxiliaryToolFolder},
        {QStringLiteral("Qt5Concurrent.dll"), qtBinFolder},
        {QStringLiteral("qv_devlnk64.dll"), runtimeFolder},
        {QStringLiteral("qv_devlnk64.sys"), runtimeFolder},
    };
}

QVector<PayloadTree> payloadTreeList(const QString &productFolder, const QString &sourceTree)
{
    return {
        {joinPath(sourceTree, QStringLiteral("translations")), QStringLiteral("translations"), QStringLiteral("*.qm")},
        {joinPath(sourceTree, QStringLiteral("Starlingcraft/SimulatorCameraData")),
         QStringLiteral("SimulatorCameraData"), QStringLiteral("*.*")},
        {pluginBuildFolder(productFolder), QStringLiteral("Plugins"), QStringLiteral("*.dll")},
    };
}

QString pluginBuildFolder(const QString &productFolder)
{
    // A sibling of the product folder: D:/w/bin/release gives D:/w/bin/Plugins.
    return joinPath(absoluteCleanPath(QStringLiteral(".."), productFolder), QStringLiteral("Plugins"));
}

namespace {

StageEnd copyPayloadFiles(PackagingContext &context)
{
    context.progress().beginStage(QStringLiteral("复制程序文件"));
    QVector<PayloadFile> files = payloadFileList(context.productFolder, context.sourceTree, context.inputs.qtBinFolder);
    // Only the files at the top: RuntimeEnv below it is the runtime package's
    // own payload and goes there whole, later in the run.
    const QDir runtimeBinaries(joinPath(context.sourceTree, QStringLiteral("3rdparty/win/bin")));
    // Without this folder only the fixed list is copied, and no step fails for it here.
    if (runtimeBinaries.exists()) {
        const QStringList names = runtimeBinaries.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QString &name : names)
            files.append({name, runtimeBinaries.absolutePath()});
    }
    // Summed before the first copy so that progress has its total from the start; a missing file
    // has size 0 and adds nothing.
    qint64 bytes = 0;
    for (const PayloadFile &file : files)
        bytes += QFileInfo(joinPath(file.sourceFolder, file.fileName)).size();
    context.progress().setStageTotal(bytes);

    for (const PayloadFile &file : files) {
        if (context.cancelled())
            return StageEnd::EndRun;
        copySingleFile(context, joinPath(file.sourceFolder, file.fileName), file.fileName);
    }
    return StageEnd::GoOn;
}

StageEnd copyPayloadTrees(PackagingContext &context)
{
    context.progress().beginStage(QStringLiteral("复制翻译、相机数据和插件"));
    QVector<TreeCopyOrder> copies;
    for (const PayloadTree &tree : payloadTreeList(context.productFolder, context.sourceTree))
        copies.append({tree.sourceFolder, joinPath(context.layout.payload, tree.targetName), {tree.pattern}, false});
    context.copyTrees(copies);
    return StageEnd::GoOn;
}

} // namespace

QVector<JobStep> payloadSteps(PackagingContext &context)
{
    // The lambdas hold the context by reference, so it must outlive the returned steps.
    return {
        JobStep::files([&context] { return copyPayloadFiles(context); }),
        namedToolStep(context, QStringLiteral("windeployqt"),
                      [&context] {
                          // The bare file name resolves against the working folder, the payload,
                          // so the copied program is deployed and not the one in the build folder.
                          return std::optional<ToolInvocation>(
                              {joinPath(context.inputs.qtBinFolder, QStringLiteral("windeployqt.exe")),
                               {QStringLiteral("Starlingcraft.exe")},
                               context.layout.payload,
                               context.world.limits.deploymentMs});
                      }),
        JobStep::files([&context] { return copyPayloadTrees(context); }),
    };
}
