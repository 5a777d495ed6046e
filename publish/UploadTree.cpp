#include "publish/UploadTree.h"

#include "fsutil/FilePathCase.h"
#include "fsutil/FilePaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Where a folder really is, so that a link back up can be recognised.
QString realLocation(const QFileInfo &folder)
{
    const QString canonical = folder.canonicalFilePath();
    return canonical.isEmpty() ? absoluteCleanPath(folder.filePath()) : canonical;
}

class TreeListing
{
public:
    TreeListing(const QString &sourceDir, const QStringList &patterns)
        : m_source(sourceDir), m_patterns(patterns)
    {
    }

    UploadTree list()
    {
        const QFileInfo top(m_source.path());
        if (top.isDir())
            listFolder(QString(), realLocation(top));
        return m_tree;
    }

private:
    void listFolder(const QString &relativeFolder, const QString &location)
    {
        const QDir folder(relativeFolder.isEmpty() ? m_source.path() : m_source.filePath(relativeFolder));
        // One listing serves files and folders: with AllDirs the patterns
        // apply to files only.
        const QFileInfoList entries =
            folder.entryInfoList(m_patterns, QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            if (!entry.isDir())
                m_tree.files.append(joinPath(relativeFolder, entry.fileName()));
        }

        m_onTheWayDown.append(location);
        for (const QFileInfo &entry : entries) {
            if (!entry.isDir())
                continue;
            // Only a link can lead somewhere other than one level further
            // down, so only a link costs a resolution of its real location.
            const QString entryLocation = isLink(entry) ? realLocation(entry) : joinPath(location, entry.fileName());
            if (leadsBackUp(entryLocation))
                continue;
            const QString relative = joinPath(relativeFolder, entry.fileName());
            m_tree.folders.append(relative);
            listFolder(relative, entryLocation);
        }
        m_onTheWayDown.removeLast();
    }

    bool leadsBackUp(const QString &location) const
    {
        for (const QString &folder : m_onTheWayDown) {
            if (QString::compare(location, folder, filePathCase) == 0)
                return true;
        }
        return false;
    }

    const QDir m_source;
    const QStringList &m_patterns;
    UploadTree m_tree;
    // Real locations of the folders from the top down to the current one.
    QStringList m_onTheWayDown;
};

} // namespace

UploadTree listUploadTree(const QString &sourceDir, const QStringList &patterns)
{
    return TreeListing(sourceDir, patterns).list();
}
