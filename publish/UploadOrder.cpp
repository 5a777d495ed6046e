/*
 * Sorts paths into upload groups in two passes: the first collects the folders that hold an
 * Updates.xml, the second puts each file into the first group that fits. With one pass, a metadata
 * archive listed before its Updates.xml would be taken for payload.
 */
#include "publish/UploadOrder.h"

#include "fsutil/FilePaths.h"

#include <QSet>

namespace {

QString nameOf(const QString &relativeFile)
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole path.
    return relativeFile.mid(relativeFile.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isUpdateList(const QString &relativeFile)
{
    return nameOf(relativeFile).compare(QLatin1String("Updates.xml"), Qt::CaseInsensitive) == 0;
}

bool isMetadataArchiveName(const QString &name)
{
    return name.endsWith(QLatin1String("_meta.7z"), Qt::CaseInsensitive);
}

} // namespace

UploadOrder orderForUpload(const QStringList &relativeFiles, const std::function<bool(const QString &)> &replaces)
{
    // A "_meta.7z" elsewhere is an ordinary file to the installers: only the
    // ones beside an Updates.xml are read through it.
    QSet<QString> repositoryFolders;
    for (const QString &file : relativeFiles) {
        if (isUpdateList(file))
            repositoryFolders.insert(folderOfRelative(file).toCaseFolded());
    }

    UploadOrder order;
    for (const QString &file : relativeFiles) {
        // The order of the tests matters: replaces is asked last, so an Updates.xml never lands
        // among the replacements, even when it goes over other content.
        if (isUpdateList(file))
            order.updateLists.append(file);
        else if (isMetadataArchiveName(nameOf(file)) && repositoryFolders.contains(folderOfRelative(file).toCaseFolded()))
            order.metadataArchives.append(file);
        else if (replaces && replaces(file))
            order.replacements.append(file);
        else
            order.payload.append(file);
    }
    return order;
}
