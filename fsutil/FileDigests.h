#pragma once

#include "fsutil/FileDigest.h"

#include <QStringList>
#include <QVector>

#include <functional>

// What reading a list of files through gave, file by file.
struct FileDigests
{
    QVector<FileDigest> digests;  // in the order of the paths given; all of them unless stopped
    bool stopped = false;         // stopRequested answered yes; the digests are not to be used
};

// Reads the files at once, as many at a time as threads says (at least
// one), each as digestFile reads it; alsoSha1 is asked for each path's
// place in the list, whether its SHA-1 is wanted as well. A stop
// reaches every file being read between two of its pieces, and no further
// file is started after it. stopRequested is called from several threads.
// bytesDone hears each file's size once it is read whole, from any of the
// threads; a file not reached because of a stop is left Stopped.
FileDigests digestFiles(const QStringList &paths, int threads, const std::function<bool()> &stopRequested = {},
                        const std::function<bool(int)> &alsoSha1 = {},
                        const std::function<void(qint64)> &bytesDone = {});
