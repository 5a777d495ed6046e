#include "fsutil/DirectoryClearing.h"

#include "fsutil/FilePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Windows refuses to remove an entry marked read-only. The staging tree is
// the tool's own, so the mark goes and the removal is tried once more.
template<typename Removal>
bool removeEvenIfReadOnly(const QString &path, Removal remove)
{
    if (remove(path))
        return true;
    const QFile::Permissions permissions = QFile::permissions(path);
    if (permissions.testFlag(QFileDevice::WriteOwner))
        return false;
    return QFile::setPermissions(path, permissions | QFileDevice::WriteOwner) && remove(path);
}

bool removeFile(const QString &path)
{
    return QFile::remove(path);
}

bool removeFolder(const QString &path)
{
    return QDir().rmdir(path);
}

bool removeLink(const QString &path)
{
    // A link to a folder is a file on Unix and a directory entry on Windows.
    return QFile::remove(path) || QDir().rmdir(path);
}

int removeContents(const QString &dirPath, const QString &keptName, const std::function<void(qint64)> &entryRemoved)
{
    int left = 0;
    // Removal order changes nothing, so the listing is not sorted: sorting
    // names without case is most of the cost above the system calls.
    const QFileInfoList entries = QDir(dirPath).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        if (!keptName.isEmpty() && entry.fileName() == keptName)
            continue;
        const QString path = entry.absoluteFilePath();
        bool removed = false;
        if (entry.isJunction()) {
            // A junction and a mounted volume look alike; either may lead to
            // another volume, and neither is the tool's own to take away.
            ++left;
            continue;
        }
        if (isLink(entry)) {
            removed = removeLink(path);
        } else if (entry.isDir()) {
            left += removeContents(path, QString(), entryRemoved);
            // Fails, and keeps the folder, when something inside refused to go.
            removed = removeEvenIfReadOnly(path, removeFolder);
        } else {
            removed = removeEvenIfReadOnly(path, removeFile);
        }
        if (!removed)
            ++left;
        else if (entryRemoved)
            entryRemoved(1);
    }
    return left;
}

} // namespace

ClearingReport emptyDirectory(const QString &dirPath, const QString &keptName,
                              const std::function<void(qint64)> &entriesRemoved)
{
    if (!QFileInfo(dirPath).isDir())
        return {};
    return {removeContents(dirPath, keptName, entriesRemoved)};
}
