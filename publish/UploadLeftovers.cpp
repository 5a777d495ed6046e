/*
 * Searches the release folder and its sub-folders for files with the temporary upload ending and
 * deletes them, carrying on past any that will not go.
 */
#include "publish/UploadLeftovers.h"

#include "publish/FilePublishing.h"
#include "tools/LogSink.h"

#include <QDirIterator>
#include <QFile>

void removeUploadLeftovers(const QString &releaseFolder, LogSink &log)
{
    // The temporary path of an empty name is the bare ending, so the search follows
    // temporaryUploadPath.
    const QString suffix = temporaryUploadPath(QString());
    QDirIterator entries(releaseFolder, {QLatin1Char('*') + suffix}, QDir::Files | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (QFile::remove(path))
            log.appendLine(QStringLiteral("删除上次上传中断留下的 %1").arg(path));
        else
            log.appendLine(QStringLiteral("无法删除上次上传中断留下的 %1").arg(path));
    }
}
