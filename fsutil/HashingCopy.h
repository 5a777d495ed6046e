#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// What a copy that hashes the bytes it writes gave.
struct HashedCopy
{
    enum class Result {
        Copied,
        Failed,   // the source could not be read, or the target not made or written
        Stopped,  // stopRequested answered yes; the partial target is gone
    };

    Result result = Result::Failed;
    qint64 size = 0;
    QByteArray sha256;  // lower-case hexadecimal, of the bytes written
    QByteArray sha1;    // only when asked for
};

// Copies sourcePath to targetPath, which must not exist yet, and hashes
// every piece as it goes out: the digests are those of the very bytes
// written, so nothing that changes the source before or during the copy
// passes unnoticed, and no second read is needed. The file goes in pieces of
// a few MiB; stopRequested is asked between two of them and bytesWritten
// hears each. The target is on storage when the copy ends (its name is
// about to be put in place). A copy that does not end as Copied leaves no
// target.
HashedCopy copyFileHashing(const QString &sourcePath, const QString &targetPath,
                           const std::function<bool()> &stopRequested = {},
                           const std::function<void(qint64)> &bytesWritten = {}, bool alsoSha1 = false);
