#include "packaging/StagingGuard.h"

#include "fsutil/FilePaths.h"
#include "fsutil/RealLocation.h"
#include "packaging/StagingLayout.h"

#include <QPair>
#include <QStringList>
#include <QVector>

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

StagingRuling ruleOnStagingFolder(const QString &stagingFolder, const ProtectedFolders &folders)
{
    StagingRuling ruling;
    if (stagingFolder.isEmpty()) {
        ruling.verdict = StagingVerdict::NotSet;
        return ruling;
    }
    const QString staging = stagingRootOf(stagingFolder);
    if (staging.isEmpty())
        return ruling;
    if (isRoot(staging)) {
        ruling.isRoot = true;
        return ruling;
    }
    const StagingJudgement judgement(staging, folders.workingFolder);

    using Kind = StagingRuling::Kind;
    QVector<QPair<Kind, QString>> protectedFolders{
        {Kind::SourceTree, folders.sourceTree},      {Kind::ProductBuild, folders.productBuild},
        {Kind::QtBinFolder, folders.qtBinFolder},    {Kind::QtifwBinFolder, folders.qtifwBinFolder},
        {Kind::WorkingFolder, folders.workingFolder}, {Kind::ProgramFolder, folders.programFolder},
        {Kind::HomeFolder, folders.homeFolder},
    };
    for (const QString &folder : folders.productInputs)
        protectedFolders.append({Kind::ProductInput, folder});
    for (const QString &folder : folders.shares)
        protectedFolders.append({Kind::Share, folder});
    protectedFolders.append({Kind::ArchiveCache, folders.archiveCache});

    const auto unsafe = [&ruling](Kind kind, const QString &folder, StagingRuling::Relation relation) {
        ruling.kind = kind;
        ruling.protectedFolder = folder;
        ruling.relation = relation;
        return ruling;
    };
    // Being a protected folder says the most, holding one next.
    for (const auto &[kind, folder] : qAsConst(protectedFolders)) {
        if (!folder.isEmpty() && judgement.holds(folder) && judgement.liesInside(folder))
            return unsafe(kind, folder, StagingRuling::Relation::Is);
    }
    for (const auto &[kind, folder] : qAsConst(protectedFolders)) {
        if (!folder.isEmpty() && judgement.holds(folder))
            return unsafe(kind, folder, StagingRuling::Relation::Holds);
    }
    // The installer templates and everything else of the source tree are
    // the product's, wherever in it the staging folder would sit; a share's
    // folders are the plug-in builds or the live release; the archive
    // cache is shared by every run on this desk.
    for (const auto &[kind, folder] : qAsConst(protectedFolders)) {
        if (kind != Kind::SourceTree && kind != Kind::Share && kind != Kind::ArchiveCache)
            continue;
        if (!folder.isEmpty() && judgement.liesInside(folder))
            return unsafe(kind, folder, StagingRuling::Relation::LiesIn);
    }
    ruling.verdict = StagingVerdict::Safe;
    return ruling;
}

StagingVerdict judgeStagingFolder(const QString &stagingFolder, const ProtectedFolders &folders)
{
    return ruleOnStagingFolder(stagingFolder, folders).verdict;
}
