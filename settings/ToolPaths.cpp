#include "settings/ToolPaths.h"

#include "fsutil/FilePaths.h"

QString toolPathInFolder(const QString &folderText, const QString &fileName)
{
    QString folder = folderText;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return joinPath(folder, fileName);
}
