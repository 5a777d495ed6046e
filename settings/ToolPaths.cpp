#include "settings/ToolPaths.h"

#include "fsutil/FilePaths.h"
#include "settings/SystemArchiveReader.h"

QString toolFolder(const QString &folderText)
{
    QString folder = folderText;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Tools run in folders of the staging tree, where a relative path would
    // name something else than the folder that was checked.
    return absoluteCleanPath(folder.isEmpty() ? QStringLiteral(".") : folder);
}

QString toolPathInFolder(const QString &folderText, const QString &fileName)
{
    return joinPath(toolFolder(folderText), fileName);
}

QString archiveReaderProgram(const QString &configured)
{
    const QString program = configured.isEmpty() ? QString::fromUtf8(systemArchiveReader()) : configured;
    if (!program.contains(QLatin1Char('/')) && !program.contains(QLatin1Char('\\')))
        return program;
    return toolFolder(program);
}
