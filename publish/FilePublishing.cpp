#include "publish/FilePublishing.h"

#include "fsutil/FileCopy.h"
#include "fsutil/OwnFiles.h"
#include "fsutil/HashingCopy.h"

#include <QFileInfo>

namespace {

PublishResult discard(const QString &temporaryPath, PublishResult result)
{
    removeOwnFile(temporaryPath);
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
    removeOwnFile(temporaryPath);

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
    // The copy keeps its source's marks; a read-only one would follow the
    // file onto the share and refuse the next upload's replacement. The
    // source is asked, being the nearer of the two.
    if (!QFileInfo(sourcePath).isWritable())
        dropReadOnlyMark(temporaryPath);
    // A share can accept a write and still end up short (a full disk on the
    // server, a dropped session); the size is the check that costs no second
    // read over the network.
    if (QFileInfo(temporaryPath).size() != QFileInfo(sourcePath).size())
        return discard(temporaryPath, PublishResult::SizeDiffers);
    if (!renameOverOwnFile(temporaryPath, targetPath))
        return discard(temporaryPath, PublishResult::NotMovedIntoPlace);
    return PublishResult::Published;
}
