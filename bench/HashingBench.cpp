/*
 * Writes a made-up release output of two installers and a number of archives, then times four ways
 * of getting the SHA-256 of its files: the record's folder listing, digestFiles on one thread,
 * openssl and sha256sum. The paths and sizes are kept in two lists that run in parallel, and the
 * same path list goes to the last three ways, while the listing finds the files itself. A file
 * that cannot be written adds a problem and ends the run before anything is timed.
 */
#include "HashingBench.h"

#include "Measure.h"
#include "ResultTable.h"
#include "fsutil/FileDigests.h"
#include "fsutil/FilePaths.h"
#include "packaging/ReleaseRecord.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QThread>

#include <algorithm>

namespace {

// Bytes that differ from piece to piece, so that no layer below can take a
// short cut over repeated blocks.
bool writeFileOfSize(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray piece(4 * 1024 * 1024, Qt::Uninitialized);
    // The product wraps to a byte and repeats every 256 positions; i >> 9 shifts the pattern by
    // one every 512 bytes, so position 0 holds 0 and position 512 holds 1. At 4 MiB the product
    // stays near 549 million, within an int.
    for (int i = 0; i < piece.size(); ++i)
        piece[i] = char(i * 131 + (i >> 9));
    for (qint64 written = 0, round = 0; written < size; ++round) {
        // Marks each piece with its round. The byte repeats after 256 rounds, or 1 GiB; a 480 MiB
        // installer needs only 120.
        piece[0] = char(round);
        // The last piece may be short: 10 MiB is written as 4, 4 and 2 MiB.
        const qint64 now = std::min<qint64>(piece.size(), size - written);
        if (file.write(piece.constData(), now) != now)
            return false;
        written += now;
    }
    return true;
}

double megabytesPerSecond(qint64 bytes, double ms)
{
    // Decimal megabytes per second: 1e9 bytes in 2000 ms is 1000 / 2 = 500. A time of zero gives 0
    // instead of a division by zero.
    return ms > 0 ? double(bytes) / 1e6 / (ms / 1e3) : 0;
}

} // namespace

HashingBench::HashingBench(const QString &workFolder, const BenchSizes &sizes, ResultTable &table)
    : m_workFolder(workFolder)
    , m_sizes(sizes)
    , m_table(table)
{
}

void HashingBench::run()
{
    const HashedOutputShape &shape = m_sizes.hashedOutput;
    QTextStream(stderr) << "bench: writing an output of " << shape.describe() << " to hash\n";
    const QString output = joinPath(m_workFolder, QStringLiteral("hashed-output"));
    const QString archives = joinPath(output, QStringLiteral("repository/Starlingcraft"));
    // This folder lies inside output, so making it also makes the folder the installers are
    // written to.
    QDir().mkpath(archives);
    QStringList files{joinPath(output, QStringLiteral("offline_installer_V1.5.9")),
                      joinPath(output, QStringLiteral("online_installer_V1.5.9"))};
    QVector<qint64> sizes{shape.offlineInstallerBytes, shape.onlineInstallerBytes};
    for (int i = 0; i < shape.archives; ++i) {
        files.append(joinPath(archives, QStringLiteral("payload-%1.7z").arg(i + 1)));
        sizes.append(shape.archiveBytes);
    }
    for (int i = 0; i < files.size(); ++i) {
        if (!writeFileOfSize(files.at(i), sizes.at(i))) {
            m_table.addProblem(QStringLiteral("cannot write %1").arg(files.at(i)));
            return;
        }
    }
    runCommand(QStringLiteral("sync"), {});
    const qint64 bytes = shape.totalBytes();

    // Every side reads from the page cache, as the record does right after
    // the installer tools wrote output/: the figures are the hashing's.
    int listed = 0;
    const QVector<TimedSide> sides{
        [&] {
            const Stopwatch stopwatch;
            const FolderListing listing = listFolderWithDigests(output);
            const double ms = stopwatch.elapsedMs();
            // Each run overwrites the count, so the check after the measuring sees the last one.
            listed = listing.files.size();
            return ms;
        },
        [&] {
            const Stopwatch stopwatch;
            const FileDigests read = digestFiles(files, 1);
            const double ms = stopwatch.elapsedMs();
            if (read.stopped || read.digests.size() != files.size())
                m_table.addProblem(QStringLiteral("reading on one thread gave %1 digests").arg(read.digests.size()));
            return ms;
        },
        [&] { return timeCommandMs(QStringLiteral("openssl"), QStringList{QStringLiteral("dgst"), QStringLiteral("-sha256")} + files); },
        [&] { return timeCommandMs(QStringLiteral("sha256sum"), files); },
    };
    // The results of this round are dropped: it bears the cost of first reads and of loading the
    // two programs. No preparing step is needed, as hashing leaves the files unchanged.
    measureInTurn(1, {}, sides);
    const QVector<double> medians = measureInTurn(m_sizes.slowRepetitions, {}, sides);
    runCommand(QStringLiteral("rm"), {QStringLiteral("-rf"), output});
    if (listed != files.size())
        m_table.addProblem(QStringLiteral("the record listed %1 of %2 files").arg(listed).arg(files.size()));

    const Figure openssl{medians[2], QStringLiteral("ms")};
    const Figure sha256sum{medians[3], QStringLiteral("ms")};
    m_table.addComparison(QStringLiteral("record's SHA-256 of output/, %1 threads: %2")
                              .arg(QThread::idealThreadCount())
                              .arg(shape.describe()),
                          {medians[0], QStringLiteral("ms")}, QStringLiteral("openssl dgst -sha256"), openssl, 1.0);
    // sha256sum is listed for comparison only, with no ratio to meet.
    m_table.addComparison(QStringLiteral("record's SHA-256 of output/, %1 threads: %2")
                              .arg(QThread::idealThreadCount())
                              .arg(shape.describe()),
                          {medians[0], QStringLiteral("ms")}, QStringLiteral("sha256sum"), sha256sum);
    m_table.addComparison(QStringLiteral("SHA-256 of the same files on one thread"), {medians[1], QStringLiteral("ms")},
                          QStringLiteral("openssl dgst -sha256"), openssl, 1.2);
    // The full output is 480 + 32 + 64 * 8 = 1024 MiB, about 1073.7 MB, so reaching 800 MB/s means
    // finishing in about 1342 ms or less.
    const double throughput = megabytesPerSecond(bytes, medians[0]);
    m_table.addFigure(QStringLiteral("record's SHA-256 throughput (openssl dgst: %1 MB/s, sha256sum: %2 MB/s)")
                          .arg(megabytesPerSecond(bytes, medians[2]), 0, 'f', 0)
                          .arg(megabytesPerSecond(bytes, medians[3]), 0, 'f', 0),
                      QStringLiteral("%1 MB/s").arg(throughput, 0, 'f', 0), QStringLiteral("≥ 800 MB/s"),
                      throughput >= 800);
}
