#include "packaging/StagingGuard.h"

#include "fsutil/FilePaths.h"

StagingVerdict judgeStagingFolder(const QString &stagingFolder, const QString &sourceTree,
                                  const QString &productFolder)
{
    if (stagingFolder.isEmpty())
        return StagingVerdict::NotSet;
    const QString staging = absoluteCleanPath(stagingFolder);
    if (isRoot(staging) || holds(staging, sourceTree) || holds(staging, productFolder))
        return StagingVerdict::Unsafe;
    return StagingVerdict::Safe;
}
