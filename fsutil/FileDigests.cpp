#include "fsutil/FileDigests.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

FileDigests digestFiles(const QStringList &paths, int threads, const std::function<bool()> &stopRequested,
                        const std::function<bool(int)> &alsoSha1, const std::function<void(qint64)> &bytesDone)
{
    FileDigests result;
    FileDigest notReached;
    notReached.result = FileDigest::Result::Stopped;
    result.digests.fill(notReached, paths.size());
    FileDigest *const digests = result.digests.data();
    std::atomic_int next{0};
    std::atomic_bool stopped{false};
    // Once one reader has seen the stop, the others need not ask again.
    const std::function<bool()> stop = [&] {
        if (stopped.load())
            return true;
        if (stopRequested && stopRequested())
            stopped.store(true);
        return stopped.load();
    };
    // Each reader takes the next file that nobody has taken, so that one
    // large installer does not hold up the many small archives behind it,
    // and writes its digest into that file's own place: the order stays
    // the caller's whoever finishes first.
    const auto read = [&] {
        for (int index = next++; index < paths.size() && !stop(); index = next++) {
            digests[index] = digestFile(paths.at(index), stop, alsoSha1 && alsoSha1(index));
            if (bytesDone && digests[index].result == FileDigest::Result::Read)
                bytesDone(digests[index].size);
        }
    };
    const int helpers = std::min(std::max(threads, 1), std::max(int(paths.size()), 1)) - 1;
    std::vector<std::thread> readers;
    readers.reserve(static_cast<std::size_t>(helpers));
    for (int i = 0; i < helpers; ++i)
        readers.emplace_back(read);
    read();
    for (std::thread &reader : readers)
        reader.join();
    result.stopped = stopped.load();
    return result;
}
