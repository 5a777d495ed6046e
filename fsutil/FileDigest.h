#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// What reading one file through gave: its size and its SHA-256 and SHA-1,
// as lower-case hexadecimal text.
struct FileDigest
{
    enum class Result {
        Read,        // the whole file was read
        Unreadable,  // it could not be opened or read to its end
        Stopped,     // stopRequested answered yes between two pieces
    };

    Result result = Result::Unreadable;
    qint64 size = 0;
    QByteArray sha256;
    QByteArray sha1;  // only when asked for
};

// Reads the file once for its SHA-256, which a release record keeps, and with
// alsoSha1 for the SHA-1 the installer framework states for its archives in
// the same pass (it costs a third more, so only archives get it). The file
// goes in pieces of a few MiB, and stopRequested is asked between two of
// them, so that a stop in an installer of gigabytes is seen at once.
FileDigest digestFile(const QString &path, const std::function<bool()> &stopRequested = {}, bool alsoSha1 = false);
