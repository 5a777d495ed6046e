#include "packaging/PackagingContext.h"

#include <QFileInfo>

namespace {

QString absoluteFolderOf(const QString &filePath)
{
    return QFileInfo(filePath).absolutePath();
}

QString payloadFolderOf(const QString &stagingFolder)
{
    return absoluteCleanPath(joinPath(stagingFolder, QStringLiteral("packages/Starlingcraft/data")));
}

} // namespace

PackagingContext::PackagingContext(const PackagingInputs &runInputs, const PackagingWorld &runWorld)
    : inputs(runInputs)
    , world(runWorld)
    , productFolder(absoluteFolderOf(runInputs.productExecutable))
    , sourceTree(absoluteFolderOf(runInputs.projectFile))
    , payloadFolder(payloadFolderOf(runInputs.stagingFolder))
    , metaFolder(joinPath(runInputs.stagingFolder, QStringLiteral("packages/Starlingcraft/meta")))
{
}

void PackagingContext::processEvents() const
{
    if (world.processEvents)
        world.processEvents();
}
