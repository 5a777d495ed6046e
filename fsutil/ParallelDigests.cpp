/*
 * Hashes a list of files on the calling thread plus helper threads, which share one atomic counter
 * and write into one result array. Every index is handed out once, so no two threads write the
 * same element and no lock is needed.
 */
#include "fsutil/ParallelDigests.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

QVector<FileDigest> digestFiles(const QStringList &paths, int threads, const std::function<bool()> &stopRequested,
                                const std::function<void(qint64)> &bytesDone)
{
    QVector<FileDigest> digests(paths.size());
    // Set beforehand, so a file that no thread gets to still reports Stopped.
    for (FileDigest &digest : digests)
        digest.result = FileDigest::Result::Stopped;
    FileDigest *const results = digests.data();
    // Each thread takes the next file not yet taken, so that one large file
    // does not hold back a share of small ones behind it.
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int index = next++; index < paths.size(); index = next++) {
            if (stopRequested && stopRequested())
                return;
            results[index] = digestFile(paths.at(index), stopRequested);
            if (bytesDone && results[index].result == FileDigest::Result::Read)
                bytesDone(results[index].size);
        }
    };
    // The caller works too, hence the minus one: 8 threads for 3 paths give 2 helpers, an empty
    // list none.
    const int helpers = std::min(std::max(threads, 1), std::max(static_cast<int>(paths.size()), 1)) - 1;
    std::vector<std::unique_ptr<QThread>> running;
    for (int i = 0; i < helpers; ++i) {
        running.emplace_back(QThread::create(work));
        running.back()->start();
    }
    work();
    // The helpers use this function's locals by reference, so they must end before it returns.
    for (const std::unique_ptr<QThread> &thread : running)
        thread->wait();
    return digests;
}
