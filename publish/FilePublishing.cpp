#include "publish/FilePublishing.h"

#include "fsutil/HashingCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path toFileSystemPath(const QString &path)
{
    return std::filesystem::u8path(QDir::toNativeSeparators(path).toStdString());
}

// QFile::rename refuses an existing target, and removing it first would
// leave a moment with no file at all. The standard rename replaces a file in
// one step: rename(2) on POSIX, MoveFileExW with MOVEFILE_REPLACE_EXISTING on
// Windows, which a file share carries out as one rename on the server.
bool renameOver(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(toFileSystemPath(from), toFileSystemPath(to), error);
    return !error;
}

PublishResult discard(const QString &temporaryPath, PublishResult result)
{
    QFile::remove(temporaryPath);
    return result;
}

} // namespace

QString temporaryUploadPath(const QString &targetPath)
{
    return targetPath + QStringLiteral(".uploading");
}

PublishResult publishFile(const QString &sourcePath, const QString &targetPath, const FileWriter &write,
                          const std::function<bool()> &stopRequested,
                          const std::function<void(qint64)> &bytesWritten, const ExpectedContent &expected)
{
    const QString temporaryPath = temporaryUploadPath(targetPath);
    // Left behind by an upload that was cut off; the copy would refuse it.
    QFile::remove(temporaryPath);

    bool written = false;
    if (write) {
        written = write(sourcePath, temporaryPath);
    } else {
        const HashedCopy copy =
            copyFileHashing(sourcePath, temporaryPath, stopRequested, bytesWritten, !expected.sha1.isEmpty());
        if (copy.result == HashedCopy::Result::Stopped)
            return discard(temporaryPath, PublishResult::Stopped);
        if (copy.result != HashedCopy::Result::Copied)
            return discard(temporaryPath, PublishResult::NotWritten);
        if (!expected.sha256.isEmpty() && copy.sha256 != expected.sha256)
            return discard(temporaryPath, PublishResult::UnlikeRecord);
        if (!expected.sha1.isEmpty() && copy.sha1 != expected.sha1)
            return discard(temporaryPath, PublishResult::UnlikeStatedSha1);
        written = true;
    }
    if (!written)
        return discard(temporaryPath, PublishResult::NotWritten);
    // A share can accept a write and still end up short (a full disk on the
    // server, a dropped session); the size is the check that costs no second
    // read over the network.
    if (QFileInfo(temporaryPath).size() != QFileInfo(sourcePath).size())
        return discard(temporaryPath, PublishResult::SizeDiffers);
    if (!renameOver(temporaryPath, targetPath))
        return discard(temporaryPath, PublishResult::NotMovedIntoPlace);
    return PublishResult::Published;
}
