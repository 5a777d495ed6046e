#include "packaging/StagingContents.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

} // namespace

StagingContents inspectStagingContents(const StagingLayout &layout, int named)
{
    StagingContents contents;
    if (layout.root.isEmpty() || !QFileInfo(layout.root).isDir())
        return contents;
    contents.exists = true;
    const QFileInfoList entries =
        QDir(layout.root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Name | QDir::IgnoreCase | QDir::DirsFirst);
    contents.entryCount = entries.size();
    for (const QFileInfo &entry : entries) {
        if (contents.firstEntries.size() >= named)
            break;
        contents.firstEntries.append(entry.fileName() + (entry.isDir() ? QStringLiteral("/") : QString()));
    }
    // The templates arrive as config and packages together; a folder with a
    // config or a packages of its own, such as a project's, is not taken
    // for a staging tree.
    contents.leftByARun = QFileInfo::exists(layout.record) || QFileInfo::exists(layout.lockFile)
        || (isFolder(layout.config) && isFolder(layout.packages)) || isFolder(layout.output);
    return contents;
}
