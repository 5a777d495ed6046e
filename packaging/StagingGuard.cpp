#include "packaging/StagingGuard.h"

#include "fsutil/FilePathCase.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString comparablePath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool isFileSystemRoot(const QString &cleanPath)
{
    if (QDir(cleanPath).isRoot())
        return true;
#ifdef Q_OS_WIN
    // The top of a network share is the root of the file system behind it,
    // though QDir only counts "//server" as one.
    if (cleanPath.startsWith(QLatin1String("//"))) {
        const int shareStart = cleanPath.indexOf(QLatin1Char('/'), 2);
        return shareStart < 0 || cleanPath.indexOf(QLatin1Char('/'), shareStart + 1) < 0;
    }
#endif
    return false;
}

// True when folder is path itself or one of the folders above it.
bool holds(const QString &folder, const QString &path)
{
    if (path.compare(folder, filePathCase) == 0)
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix, filePathCase);
}

} // namespace

StagingVerdict judgeStagingFolder(const QString &stagingFolder, const QString &sourceTree,
                                  const QString &productFolder)
{
    if (stagingFolder.isEmpty())
        return StagingVerdict::NotSet;
    const QString staging = comparablePath(stagingFolder);
    if (isFileSystemRoot(staging) || holds(staging, comparablePath(sourceTree))
        || holds(staging, comparablePath(productFolder)))
        return StagingVerdict::Unsafe;
    return StagingVerdict::Safe;
}
