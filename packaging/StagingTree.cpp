#include "packaging/StagingTree.h"

#include "fsutil/DirectoryClearing.h"
#include "fsutil/DirectoryCopy.h"
#include "tools/LogSink.h"

#include <QDir>
#include <QFileInfo>

StageEnd prepareStagingTree(PackagingContext &context)
{
    const QString &staging = context.inputs.stagingFolder;
    emptyDirectory(staging);
    context.log().appendLine(QStringLiteral("清空%1完成").arg(staging));
    context.processEvents();

    const QStringList everyFileWithADot{QStringLiteral("*.*")};
    copyDirectoryTree(joinPath(context.sourceTree, QStringLiteral("AuxiliaryProgram/Installer/config")),
                      joinPath(staging, QStringLiteral("config")), everyFileWithADot, false,
                      context.log(), context.world.processEvents);
    copyDirectoryTree(joinPath(context.sourceTree, QStringLiteral("AuxiliaryProgram/Installer/packages")),
                      joinPath(staging, QStringLiteral("packages")), everyFileWithADot, false,
                      context.log(), context.world.processEvents);

    // One level only: without the template's packages/Starlingcraft there is
    // no product package to fill.
    if (!QFileInfo(context.payloadFolder).isDir() && !QDir().mkdir(context.payloadFolder)) {
        context.log().appendLine(QStringLiteral("打包文件夹创建失败"));
        return StageEnd::EndRun;
    }
    return StageEnd::GoOn;
}
