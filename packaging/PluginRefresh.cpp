/*
 * Brings the newest plug-in build from the share into the payload. refreshPlugins lists the
 * share's folders, candidatesIn gathers their times, and chooseNewestPluginFolder returns an index
 * that is used on the same list of names. A share that is not set or lists nothing is logged and
 * the run goes on; a cancelled run or a missing OutlineTracker.dll ends it.
 */
#include "packaging/PluginRefresh.h"

#include "packaging/PluginFolderChoice.h"
#include "tools/LogSink.h"
#include "tools/ProgressSink.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Not every file system records a birth time. Without the fallback such folders would have no
// valid creation time, and the choice would skip them all.
QDateTime creationTime(const QFileInfo &info)
{
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.metadataChangeTime();
}

QVector<PluginFolderCandidate> candidatesIn(const QDir &share, const QStringList &names)
{
    QVector<PluginFolderCandidate> candidates;
    candidates.reserve(names.size());
    for (const QString &name : names) {
        const QFileInfo info(share.absoluteFilePath(name));
        candidates.append({name, info.isDir(), creationTime(info), info.lastModified()});
    }
    return candidates;
}

} // namespace

QString pluginShareFolder(const QString &pluginServer)
{
    // Without this the joined path would never be empty, and refreshPlugins could not tell a
    // missing setting from an unreachable share.
    if (pluginServer.isEmpty())
        return QString();
    return QStringLiteral("//") + pluginServer + QStringLiteral("/upload/KORPA/定位插件/V1.5");
}

StageEnd refreshPlugins(PackagingContext &context)
{
    // Named before the share is asked: an unreachable one can take the
    // network's time-out.
    context.progress().beginStage(QStringLiteral("轮廓定位插件"));
    const QString &shareFolder = context.world.pluginShareFolder;
    // Without a server there is no network to blame: the operator is sent
    // to the setting instead.
    if (shareFolder.isEmpty()) {
        context.log().appendLine(
            QStringLiteral("未设置插件服务器，请在settings.ini中设置%1").arg(context.world.pluginServerKey));
        return StageEnd::GoOn;
    }
    const QDir share(shareFolder);
    // An unreachable share lists nothing.
    const QStringList names = share.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    if (names.isEmpty() || !share.exists()) {
        context.log().appendLine(QStringLiteral("获取最新轮廓定位失败，请确认是否能够访问服务器"));
        return StageEnd::GoOn;
    }

    // Candidates keep the order of names, so the index fits both lists, and the sorting by name
    // decides which folder wins on equal times.
    const int newest = chooseNewestPluginFolder(candidatesIn(share, names));
    const QString chosenPath = newest < 0 ? QString() : joinPath(shareFolder, names.at(newest));
    context.log().appendLine(QStringLiteral("轮廓定位最新路径:") + chosenPath);

    const QString processorsFolder = joinPath(context.layout.payload, QStringLiteral("Plugins/Processors"));
    if (!chosenPath.isEmpty()) {
        context.copyTrees({{chosenPath, processorsFolder, {QStringLiteral("*.dll")}, true}});
    }
    // Asked before the file check, so that a copy cut short by cancelling is not logged as a
    // failed update.
    if (context.cancelled())
        return StageEnd::EndRun;

    // This looks at the payload, not at the copy: when no folder was chosen, a file already there
    // is enough to go on.
    if (!QFileInfo::exists(joinPath(processorsFolder, QStringLiteral("OutlineTracker.dll")))) {
        context.log().appendLine(QStringLiteral("轮廓定位更新失败"));
        return StageEnd::EndRun;
    }
    return StageEnd::GoOn;
}
