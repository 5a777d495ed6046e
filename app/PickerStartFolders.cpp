/*
 * Walks from the executable's folder with QDir, whose cdUp() and cd() leave the directory
 * unchanged when they fail.
 */
#include "app/PickerStartFolders.h"

#include <QDir>

namespace {

QDir levelsUp(const QString &folder, int levels)
{
    QDir dir(folder);
    for (int i = 0; i < levels; ++i)
        dir.cdUp();
    return dir;
}

} // namespace

QString productPickerStartFolder(const QString &executableFolder)
{
    // From C:/a/b/c/d three levels up is C:/a, where the sub-folders are then tried.
    QDir dir = levelsUp(executableFolder, 3);
    dir.cd(QStringLiteral("Starlingcraft"));
    dir.cd(QStringLiteral("release"));
    return dir.absolutePath();
}

QString projectPickerStartFolder(const QString &executableFolder)
{
    return levelsUp(executableFolder, 4).absolutePath();
}
