#include "fsutil/TreeWalk.h"

#include "fsutil/FilePathCase.h"
#include "fsutil/FilePaths.h"
#include "fsutil/LongPath.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

// Qt lists a folder it may not read as an empty one; only the system can
// tell the two apart, and it is asked only when the listing came back empty.
QString listingFailure(const QString &folder)
{
    std::error_code error;
    std::filesystem::directory_iterator(longPathForm(toFileSystemPath(folder)), error);
    return error ? QString::fromLocal8Bit(error.message().c_str()) : QString();
}

bool isFolder(const QFileInfo &entry)
{
    return entry.isDir() && !entry.isShortcut();
}

class TreeWalk
{
public:
    TreeWalk(const QString &top, const QStringList &patterns, TreeVisitor &visitor, const QString &avoidLocation)
        : m_top(top)
        , m_patterns(patterns)
        , m_visitor(visitor)
        , m_avoidLocation(avoidLocation)
    {
    }

    void walk()
    {
        const QFileInfo top(m_top);
        if (isFolder(top))
            walkFolder(QString(), realFolderLocation(top));
    }

private:
    // false once the walk is to end.
    bool walkFolder(const QString &relativeFolder, const QString &location)
    {
        const QDir folder(relativeFolder.isEmpty() ? m_top : joinPath(m_top, relativeFolder));
        // One listing serves files and folders: with AllDirs the patterns
        // apply to files only.
        const QFileInfoList entries = folder.entryInfoList(m_patterns, QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot,
                                                           QDir::Name | QDir::IgnoreCase);
        if (entries.isEmpty()) {
            const QString failure = listingFailure(folder.path());
            if (!failure.isEmpty()) {
                m_visitor.unreadableFolder(relativeFolder, failure);
                return true;
            }
        }
        for (const QFileInfo &entry : entries) {
            if (isFolder(entry))
                continue;
            // A shortcut to a folder came with the folders, past the patterns.
            if (entry.isDir() && !m_patterns.isEmpty() && !QDir::match(m_patterns, entry.fileName()))
                continue;
            if (m_visitor.stopRequested())
                return false;
            m_visitor.file(joinPath(relativeFolder, entry.fileName()), entry);
        }

        m_onTheWayDown.append(location);
        for (const QFileInfo &entry : entries) {
            if (!isFolder(entry))
                continue;
            // Only a link can lead somewhere other than one level further
            // down, so only a link costs a resolution of its real location.
            const QString entryLocation =
                isLink(entry) ? realFolderLocation(entry) : joinPath(location, entry.fileName());
            if (leadsBackUp(entryLocation))
                continue;
            if (m_visitor.stopRequested()) {
                m_onTheWayDown.removeLast();
                return false;
            }
            const QString relative = joinPath(relativeFolder, entry.fileName());
            if (!m_visitor.enterFolder(relative))
                continue;
            if (!walkFolder(relative, entryLocation)) {
                m_onTheWayDown.removeLast();
                return false;
            }
        }
        m_onTheWayDown.removeLast();
        return true;
    }

    bool leadsBackUp(const QString &location) const
    {
        if (!m_avoidLocation.isEmpty() && QString::compare(location, m_avoidLocation, filePathCase) == 0)
            return true;
        for (const QString &folder : m_onTheWayDown) {
            if (QString::compare(location, folder, filePathCase) == 0)
                return true;
        }
        return false;
    }

    const QString m_top;
    const QStringList &m_patterns;
    TreeVisitor &m_visitor;
    const QString m_avoidLocation;
    // Real locations of the folders from the top down to the current one.
    QStringList m_onTheWayDown;
};

} // namespace

QString realFolderLocation(const QFileInfo &folder)
{
    const QString canonical = folder.canonicalFilePath();
    return canonical.isEmpty() ? absoluteCleanPath(folder.filePath()) : canonical;
}

void walkTree(const QString &topFolder, const QStringList &patterns, TreeVisitor &visitor,
              const QString &avoidLocation)
{
    TreeWalk(topFolder, patterns, visitor, avoidLocation).walk();
}
