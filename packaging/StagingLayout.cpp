/*
 * Derives every path of the staging tree by joining fixed names onto one resolved root. The
 * constructor fills the fields in a single pass, most of them built on an earlier field, and the
 * const methods join a package name or version onto those fields on request. An empty root carries
 * through each join, so the paths come out empty too.
 */
#include "packaging/StagingLayout.h"

#include "fsutil/FilePaths.h"

#include <QDir>

QString stagingRootOf(const QString &stagingFolder)
{
    const QString absolute = systemAbsolutePath(stagingFolder);
    return absolute.isEmpty() ? QString() : resolvedPath(absolute, QString());
}

namespace {

// Without a staging folder there is no place in it either: a relative name
// would quietly stand for something in the working folder.
QString placeIn(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? QString() : joinPath(folder, name);
}

} // namespace

// Members are initialised in the order the header declares them, whatever the order here. A field
// must stay declared after the one it builds on (root, packages, meta, packageXml), or it would
// read a string not yet constructed.
StagingLayout::StagingLayout(const QString &stagingFolder)
    : root(stagingRootOf(stagingFolder))
    , config(placeIn(root, QStringLiteral("config")))
    , configFile(placeIn(config, QStringLiteral("config.xml")))
    , packages(placeIn(root, QStringLiteral("packages")))
    , payload(placeIn(packages, QStringLiteral("Starlingcraft/data")))
    , meta(placeIn(packages, QStringLiteral("Starlingcraft/meta")))
    , packageXml(placeIn(meta, QStringLiteral("package.xml")))
    , runtimePayload(placeIn(packages, QStringLiteral("RuntimeEnv/data/RuntimeEnv")))
    , output(placeIn(root, QStringLiteral("output")))
    , repository(placeIn(output, QStringLiteral("repository")))
    , installerChecksums(placeIn(output, QStringLiteral("SHA256SUMS.txt")))
    , lockFile(placeIn(root, lockFileName()))
    , payloadParts(placeIn(root, QStringLiteral("payload-parts")))
    , record(placeIn(root, QStringLiteral("release-record.json")))
    , proofScratch(placeIn(root, QStringLiteral("release-proof")))
{
}

// The emptying of the folder spares this same name, so the lock a run holds survives its own
// clearing.
QString StagingLayout::lockFileName()
{
    return QStringLiteral(".starlingcraft-release.lock");
}

QString StagingLayout::onlineInstaller(const QString &versionString) const
{
    return placeIn(output, QStringLiteral("online_installer_") + versionString);
}

QString StagingLayout::offlineInstaller(const QString &versionString) const
{
    return placeIn(output, QStringLiteral("offline_installer_") + versionString);
}

// With "Starlingcraft" this gives the same folder as payload.
QString StagingLayout::packageData(const QString &package) const
{
    return placeIn(packages, package + QStringLiteral("/data"));
}

QString StagingLayout::packageXmlOf(const QString &package) const
{
    return placeIn(packages, package + QStringLiteral("/meta/package.xml"));
}

QString StagingLayout::packageParts(const QString &package) const
{
    return placeIn(payloadParts, package);
}

QString StagingLayout::repositoryComponent(const QString &package) const
{
    return placeIn(repository, package);
}

// With root /s, the place /s/output/repository becomes output/repository.
QString StagingLayout::forTools(const QString &place) const
{
    return QDir(root).relativeFilePath(place);
}
