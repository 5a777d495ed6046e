#include "settings/ToolPaths.h"

#include "fsutil/FilePaths.h"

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
