#pragma once

#include "fsutil/FileDigest.h"

#include <QStringList>
#include <QVector>

#include <functional>

// Digests many files at once, several on each of `threads` threads, since
// hashing a payload of gigabytes on one core would cost more than reading
// it. The digests come back in the order of the paths; a file not reached
// because of a stop is Stopped. bytesDone hears each file's size once it is
// read, from any of the threads.
QVector<FileDigest> digestFiles(const QStringList &paths, int threads,
                                const std::function<bool()> &stopRequested = {},
                                const std::function<void(qint64)> &bytesDone = {});
