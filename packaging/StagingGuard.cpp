#include "packaging/StagingGuard.h"

#include "fsutil/FilePaths.h"

#include <QStringList>

StagingVerdict judgeStagingFolder(const QString &stagingFolder, const ProtectedFolders &folders)
{
    if (stagingFolder.isEmpty())
        return StagingVerdict::NotSet;
    const auto resolved = [&](const QString &path) { return resolvedPath(path, folders.workingFolder); };
    const QString staging = resolved(stagingFolder);
    if (isRoot(staging))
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
