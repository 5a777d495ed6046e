#include "fsutil/DirectoryClearing.h"

#include "fsutil/FilePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void removeLink(const QString &path)
{
    // A link to a folder is a file on Unix and a directory entry on Windows.
    if (!QFile::remove(path))
        QDir().rmdir(path);
}

void removeContents(const QString &dirPath)
{
    // Removal order changes nothing, so the listing is not sorted: sorting
    // names without case is most of the cost above the system calls.
    const QFileInfoList entries = QDir(dirPath).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (isLink(entry)) {
            removeLink(path);
        } else if (entry.isDir()) {
            removeContents(path);
            // Fails, and keeps the folder, when something inside refused to go.
            QDir().rmdir(path);
        } else {
            QFile::remove(path);
        }
    }
}

} // namespace

void emptyDirectory(const QString &dirPath)
{
    if (!QFileInfo(dirPath).isDir())
        return;
    removeContents(dirPath);
}
