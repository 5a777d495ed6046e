#include "packaging/StagingGuard.h"

#include "fsutil/FilePathCase.h"
#include "fsutil/ResolvedPath.h"

#include <QDir>
#include <QStringList>

namespace {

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

StagingVerdict judgeStagingFolder(const QString &stagingFolder, const ProtectedFolders &folders)
{
    if (stagingFolder.isEmpty())
        return StagingVerdict::NotSet;
    const auto resolved = [&](const QString &path) { return resolvedPath(path, folders.workingFolder); };
    const QString staging = resolved(stagingFolder);
    if (isFileSystemRoot(staging))
        return StagingVerdict::Unsafe;

    const QStringList protectedFolders = QStringList{folders.sourceTree,     folders.productBuild,
                                                     folders.qtBinFolder,    folders.qtifwBinFolder,
                                                     folders.workingFolder,  folders.programFolder,
                                                     folders.homeFolder}
        + folders.productInputs;
    for (const QString &folder : protectedFolders) {
        if (!folder.isEmpty() && holds(staging, resolved(folder)))
            return StagingVerdict::Unsafe;
    }
    // The installer templates and everything else of the source tree are
    // the product's, wherever in it the staging folder would sit.
    if (!folders.sourceTree.isEmpty() && holds(resolved(folders.sourceTree), staging))
        return StagingVerdict::Unsafe;
    return StagingVerdict::Safe;
}
