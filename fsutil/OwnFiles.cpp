#include "fsutil/OwnFiles.h"

#include "fsutil/FileAttributes.h"
#include "fsutil/FilePaths.h"
#include "fsutil/LongPath.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace {

bool renameReplacing(const QString &from, const QString &to)
{
    // QFile::rename refuses an existing target, and removing it first would
    // leave a moment with no file at all. The standard rename replaces a
    // file in one step: rename(2) on POSIX, MoveFileExW with
    // MOVEFILE_REPLACE_EXISTING on Windows, which a file share carries out
    // as one rename on the server.
    std::error_code error;
    std::filesystem::rename(longPathForm(toFileSystemPath(from)), longPathForm(toFileSystemPath(to)), error);
    return !error;
}

} // namespace

bool removeOwnFile(const QString &path)
{
    if (QFile::remove(path))
        return true;
    return clearReadOnlyMark(toFileSystemPath(path)) && QFile::remove(path);
}

bool renameOverOwnFile(const QString &from, const QString &to)
{
    if (renameReplacing(from, to))
        return true;
    return clearReadOnlyMark(toFileSystemPath(to)) && renameReplacing(from, to);
}

void dropReadOnlyMark(const QString &path)
{
    clearReadOnlyMark(toFileSystemPath(path));
}
