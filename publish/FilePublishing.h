#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Writes a file to a full path, failing when something is already there.
using FileWriter = std::function<bool(const QString &sourcePath, const QString &targetPath)>;

// What the bytes of a file must be; an empty digest is not checked.
struct ExpectedContent
{
    QByteArray sha256;  // lower-case hexadecimal, as the release record keeps it
    QByteArray sha1;    // an archive's, as its Updates.xml or ".sha1" states it
};

enum class PublishResult {
    Published,          // the target now holds the complete new file
    NotWritten,         // the copy to the temporary name failed
    SizeDiffers,        // the copy arrived, but not with the source's size
    UnlikeRecord,       // the bytes written are not those the release record states
    UnlikeStatedSha1,   // the bytes written are not those the archive's SHA-1 states
    NotMovedIntoPlace,  // the rename over the target failed (locked, a folder in the way)
    Stopped,            // the operator stopped it while the copy was under way
};

// The name a file is written under before it is complete.
QString temporaryUploadPath(const QString &targetPath);

// Puts a copy of sourcePath at targetPath without ever showing a partial
// file under that name: the copy is written beside it under a temporary
// name, its size checked, and then renamed over whatever is there, in one
// step. Until then a reader finds the previous file, or none. On any failure
// the temporary copy is removed and targetPath is left as it was.
// Without a writer of its own the copy goes in pieces and stops between
// two of them once stopRequested answers yes, and bytesWritten hears the
// size of every piece once written. The pieces are hashed as they are
// written, and a copy whose bytes are not the expected ones is never put
// in place: what was checked is what is published.
PublishResult publishFile(const QString &sourcePath, const QString &targetPath,
                          const FileWriter &write = {}, const std::function<bool()> &stopRequested = {},
                          const std::function<void(qint64)> &bytesWritten = {},
                          const ExpectedContent &expected = {});
