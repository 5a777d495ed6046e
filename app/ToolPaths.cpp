#include "app/ToolPaths.h"

QString toolPathInFolder(const QString &folderText, const QString &fileName)
{
    QString folder = folderText;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.isEmpty())
        return fileName;
    // Keeps a bare root ("/", "C:/") a root instead of the working directory.
    if (folder.endsWith(QLatin1Char('/')))
        return folder + fileName;
    return folder + QLatin1Char('/') + fileName;
}
