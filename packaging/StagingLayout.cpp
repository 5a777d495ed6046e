#include "packaging/StagingLayout.h"

#include "fsutil/FilePaths.h"

#include <QDir>

StagingLayout::StagingLayout(const QString &stagingFolder)
    : root(absoluteCleanPath(stagingFolder))
    , config(joinPath(root, QStringLiteral("config")))
    , configFile(joinPath(config, QStringLiteral("config.xml")))
    , packages(joinPath(root, QStringLiteral("packages")))
    , payload(joinPath(packages, QStringLiteral("Starlingcraft/data")))
    , meta(joinPath(packages, QStringLiteral("Starlingcraft/meta")))
    , packageXml(joinPath(meta, QStringLiteral("package.xml")))
    , runtimePayload(joinPath(packages, QStringLiteral("RuntimeEnv/data/RuntimeEnv")))
    , output(joinPath(root, QStringLiteral("output")))
    , repository(joinPath(output, QStringLiteral("repository")))
    , record(joinPath(root, QStringLiteral("release-record.json")))
{
}

QString StagingLayout::onlineInstaller(const QString &versionString) const
{
    return joinPath(output, QStringLiteral("online_installer_") + versionString);
}

QString StagingLayout::offlineInstaller(const QString &versionString) const
{
    return joinPath(output, QStringLiteral("offline_installer_") + versionString);
}

QString StagingLayout::forTools(const QString &place) const
{
    return QDir(root).relativeFilePath(place);
}
