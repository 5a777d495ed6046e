#include "packaging/StagingGuard.h"

#include "fsutil/FilePaths.h"
#include "fsutil/RealLocation.h"
#include "packaging/StagingLayout.h"

#include <QStringList>

#include <vector>

namespace {

std::optional<FileIdentity> identityOf(const QString &path)
{
    return fileIdentityOf(toFileSystemPath(path));
}

// The identities of a resolved path and of every existing folder above it,
// up to its root.
std::vector<FileIdentity> identitiesUpFrom(const QString &resolved)
{
    std::vector<FileIdentity> identities;
    QString folder = resolved;
    for (;;) {
        if (const auto identity = identityOf(folder))
            identities.push_back(*identity);
        if (isRoot(folder))
            return identities;
        const int slash = folder.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return identities;
        const QString parent = folder.left(slash);
        // "/x" and "C:/x" lie in "/" and "C:/", which keep their slash.
        folder = parent.isEmpty() || parent.endsWith(QLatin1Char(':')) ? folder.left(slash + 1) : parent;
    }
}

bool contains(const std::vector<FileIdentity> &identities, const std::optional<FileIdentity> &identity)
{
    if (!identity)
        return false;
    for (const FileIdentity &candidate : identities) {
        if (candidate == *identity)
            return true;
    }
    return false;
}

class StagingJudgement
{
public:
    StagingJudgement(const QString &staging, const QString &workingFolder)
        : m_staging(staging)
        , m_workingFolder(workingFolder)
        , m_stagingIdentity(identityOf(staging))
        , m_stagingAndAbove(identitiesUpFrom(staging))
    {
    }

    // The staging folder is the folder, or a folder above it, by any name.
    bool holds(const QString &folder) const
    {
        const QString protectedFolder = resolved(folder);
        return ::holds(m_staging, protectedFolder) || contains(identitiesUpFrom(protectedFolder), m_stagingIdentity);
    }

    // The staging folder lies inside the folder, by any name.
    bool liesInside(const QString &folder) const
    {
        const QString protectedFolder = resolved(folder);
        return ::holds(protectedFolder, m_staging) || contains(m_stagingAndAbove, identityOf(protectedFolder));
    }

private:
    QString resolved(const QString &folder) const
    {
        const QString absolute = systemAbsolutePath(folder);
        return resolvedPath(absolute.isEmpty() ? folder : absolute, m_workingFolder);
    }

    const QString m_staging;
    const QString m_workingFolder;
    const std::optional<FileIdentity> m_stagingIdentity;
    const std::vector<FileIdentity> m_stagingAndAbove;
};

} // namespace

StagingVerdict judgeStagingFolder(const QString &stagingFolder, const ProtectedFolders &folders)
{
    if (stagingFolder.isEmpty())
        return StagingVerdict::NotSet;
    const QString staging = stagingRootOf(stagingFolder);
    if (staging.isEmpty() || isRoot(staging))
        return StagingVerdict::Unsafe;
    const StagingJudgement judgement(staging, folders.workingFolder);

    const QStringList protectedFolders = QStringList{folders.sourceTree,     folders.productBuild,
                                                     folders.qtBinFolder,    folders.qtifwBinFolder,
                                                     folders.workingFolder,  folders.programFolder,
                                                     folders.homeFolder}
        + folders.productInputs + folders.shares + QStringList{folders.archiveCache};
    for (const QString &folder : protectedFolders) {
        if (!folder.isEmpty() && judgement.holds(folder))
            return StagingVerdict::Unsafe;
    }
    // The installer templates and everything else of the source tree are
    // the product's, wherever in it the staging folder would sit; a share's
    // folders are the plug-in builds or the live release; the archive
    // cache is shared by every run on this desk.
    const QStringList surroundingFolders = QStringList{folders.sourceTree, folders.archiveCache} + folders.shares;
    for (const QString &folder : surroundingFolders) {
        if (!folder.isEmpty() && judgement.liesInside(folder))
            return StagingVerdict::Unsafe;
    }
    return StagingVerdict::Safe;
}
