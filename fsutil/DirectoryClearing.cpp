/*
 * Empties a folder depth first while keeping the folder itself. Each subfolder is emptied by
 * recursion before it is removed, and links are taken away without entering them.
 */
#include "fsutil/DirectoryClearing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool isLink(const QFileInfo &entry)
{
    return entry.isSymbolicLink() || entry.isJunction();
}

void removeLink(const QFileInfo &entry)
{
    // A link to a folder is a directory entry on Windows and a file on Unix.
    if (!QFile::remove(entry.absoluteFilePath()))
        QDir().rmdir(entry.absoluteFilePath());
}

} // namespace

void emptyDirectory(const QString &dirPath)
{
    const QDir dir(dirPath);
    if (!QFileInfo(dirPath).isDir())
        return;

    const QFileInfoList entries = dir.entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // Must come before isDir(), which follows links and would send the recursion into the
        // link's target.
        if (isLink(entry)) {
            removeLink(entry);
        } else if (entry.isDir()) {
            emptyDirectory(entry.absoluteFilePath());
            // Succeeds only on an empty folder, so one with leftovers stays.
            QDir().rmdir(entry.absoluteFilePath());
        } else {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}
