#include "packaging/StagingTree.h"

#include "fsutil/DirectoryClearing.h"
#include "fsutil/TreeSize.h"
#include "packaging/StagingLock.h"
#include "tools/LogSink.h"
#include "tools/ProgressSink.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// A template checked out read-only (a locked file in version control) must
// still take the version stamp, and the next run must be able to empty it.
void makeFilesWritable(const QString &folder)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (files.fileInfo().isSymLink())
            continue;
        const QFile::Permissions permissions = QFile::permissions(path);
        if (!permissions.testFlag(QFileDevice::WriteOwner))
            QFile::setPermissions(path, permissions | QFileDevice::WriteOwner);
    }
}

// Two runs in one staging folder would build over each other and each
// publish the other's files, so the second is refused before it removes
// anything.
bool takeStagingFolder(PackagingContext &context)
{
    const QString &staging = context.inputs.stagingFolder;
    const StagingLayout &layout = context.layout;
    if (!QDir().mkpath(layout.root)) {
        context.log().appendLine(QStringLiteral("打包文件夹创建失败"));
        return false;
    }
    auto lock = std::make_unique<StagingLock>(layout.lockFile, StagingLock::Work::Run);
    switch (lock->take()) {
    case StagingLock::Outcome::Taken:
        context.stagingLock = std::move(lock);
        return true;
    case StagingLock::Outcome::HeldByRun:
        context.log().appendLine(QStringLiteral("打包文件夹正在被另一个打包使用：%1").arg(staging));
        return false;
    case StagingLock::Outcome::ToolsStillRunning: {
        QStringList ids;
        for (const qint64 id : lock->runningTools())
            ids << QString::number(id);
        context.log().appendLine(QStringLiteral("上次打包启动的工具仍在运行（进程 %1），打包文件夹暂时不能使用：%2")
                                     .arg(ids.join(QStringLiteral(", ")), staging));
        return false;
    }
    case StagingLock::Outcome::HeldByUpload:
        context.log().appendLine(QStringLiteral("打包文件夹正在被上传读取，上传结束后再打包：%1").arg(staging));
        return false;
    case StagingLock::Outcome::Failed:
        break;
    }
    context.log().appendLine(QStringLiteral("无法锁定打包文件夹：%1").arg(layout.lockFile));
    return false;
}

} // namespace

StageEnd prepareStagingTree(PackagingContext &context)
{
    if (!takeStagingFolder(context))
        return StageEnd::EndRun;
    const QString &staging = context.inputs.stagingFolder;
    const StagingLayout &layout = context.layout;
    // Removing costs by the entry, not by the byte: the emptying's size is
    // the number of entries.
    context.progress().beginStage(QStringLiteral("清空打包文件夹"));
    context.progress().setStageTotal(entriesToEmpty(layout.root, StagingLayout::lockFileName()));
    const ClearingReport emptied =
        emptyDirectory(layout.root, StagingLayout::lockFileName(), context.progress().advancer());
    if (!emptied.complete()) {
        // What is left could be an earlier build that the copies below would
        // not replace, and it would then be published as this one.
        context.log().appendLine(
            QStringLiteral("清空%1失败：%2 个文件或文件夹未能删除").arg(staging, QString::number(emptied.entriesLeft)));
        return StageEnd::EndRun;
    }
    context.log().appendLine(QStringLiteral("清空%1完成").arg(staging));

    const QStringList everyFileWithADot{QStringLiteral("*.*")};
    context.progress().beginStage(QStringLiteral("复制安装模板"));
    context.copyTrees({{joinPath(context.sourceTree, QStringLiteral("AuxiliaryProgram/Installer/config")),
                        layout.config, everyFileWithADot, false},
                       {joinPath(context.sourceTree, QStringLiteral("AuxiliaryProgram/Installer/packages")),
                        layout.packages, everyFileWithADot, false}});
    if (context.cancelled())
        return StageEnd::EndRun;
    makeFilesWritable(layout.config);
    makeFilesWritable(layout.packages);

    // One level only: without the template's packages/Starlingcraft there is
    // no product package to fill.
    if (!QFileInfo(layout.payload).isDir() && !QDir().mkdir(layout.payload)) {
        context.log().appendLine(QStringLiteral("打包文件夹创建失败"));
        return StageEnd::EndRun;
    }
    return StageEnd::GoOn;
}
