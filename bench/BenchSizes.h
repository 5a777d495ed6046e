#pragma once

#include "InstallerPayload.h"
#include "TreeFixture.h"

// An output/ as the record reads it: the two installers and the
// repository's archives.
struct HashedOutputShape
{
    qint64 offlineInstallerBytes = 0;
    qint64 onlineInstallerBytes = 0;
    int archives = 0;
    qint64 archiveBytes = 0;

    qint64 totalBytes() const { return offlineInstallerBytes + onlineInstallerBytes + archives * archiveBytes; }
    QString describe() const
    {
        return QStringLiteral("%1 MiB, 2 installers and %2 archives").arg(totalBytes() / (1024 * 1024)).arg(archives);
    }
};

// What one invocation measures: the full sizes the targets are judged on, or
// tiny ones that only show every case still runs.
struct BenchSizes
{
    bool tiny = false;
    int repetitions = 5;
    int slowRepetitions = 3;   // cases that take seconds per run
    TreeShape smallFiles;
    TreeShape bigFiles;
    int consoleAppends = 0;
    int longConsoleLines = 0;
    int edgeLines = 0;         // the first and last lines of the long console
    int bulkStreamLines = 0;
    int eachStreamLines = 0;
    InstallerPayloadShape installerPayload;
    // The installer stage with every package compressed in parts at once,
    // and again for a next release: the product's payload (beside an
    // executable of productExecutableBytes) and the runtime environment,
    // three quarters of the whole.
    InstallerPayloadShape archivePayload;
    InstallerPayloadShape archiveRuntime;
    qint64 productExecutableBytes = 0;
    // The window's event loop under long work: one big file copied and
    // uploaded, a tree of many small files copied, a larger copy stopped,
    // a tool's output streamed into the window.
    qint64 responsiveBigFileBytes = 0;
    TreeShape responsiveSmallFiles;
    qint64 stoppedCopyBytes = 0;
    int windowStreamLines = 0;
    // A release output uploaded whole: half installer, half repository.
    qint64 uploadOutputBytes = 0;
    HashedOutputShape hashedOutput;

    static BenchSizes full()
    {
        BenchSizes sizes;
        sizes.smallFiles = {100, 100, 1024, 4 * 1024};
        sizes.bigFiles = {10, 20, 5 * 1024 * 1024, 5 * 1024 * 1024};
        sizes.consoleAppends = 20000;
        sizes.longConsoleLines = 200000;
        sizes.edgeLines = 1000;
        sizes.bulkStreamLines = 200000;
        sizes.eachStreamLines = 20000;
        sizes.installerPayload = {16, 6 * 1024 * 1024, 24, 4 * 1024 * 1024, 12000, 5592};
        sizes.archivePayload = {4, 1024 * 1024, 8, 1024 * 1024, 1000, 2048};
        sizes.archiveRuntime = {6, 2 * 1024 * 1024, 12, 2 * 1024 * 1024, 500, 2048, 2, 8 * 1024 * 1024};
        sizes.productExecutableBytes = 4 * 1024 * 1024;
        sizes.responsiveBigFileBytes = 1536LL * 1024 * 1024;
        sizes.responsiveSmallFiles = {100, 200, 1024, 4 * 1024};
        sizes.stoppedCopyBytes = 4096LL * 1024 * 1024;
        sizes.windowStreamLines = 1000000;
        sizes.uploadOutputBytes = 2048LL * 1024 * 1024;
        // About a release's size: the offline installer holds the payload
        // once more beside the repository's archives of it.
        sizes.hashedOutput = {480LL * 1024 * 1024, 32LL * 1024 * 1024, 64, 8LL * 1024 * 1024};
        return sizes;
    }

    static BenchSizes tinySizes()
    {
        BenchSizes sizes;
        sizes.tiny = true;
        sizes.repetitions = 1;
        sizes.slowRepetitions = 1;
        sizes.smallFiles = {10, 10, 1024, 4 * 1024};
        sizes.bigFiles = {2, 2, 256 * 1024, 256 * 1024};
        sizes.consoleAppends = 300;
        sizes.longConsoleLines = 3000;
        sizes.edgeLines = 100;
        sizes.bulkStreamLines = 3000;
        sizes.eachStreamLines = 300;
        sizes.installerPayload = {2, 256 * 1024, 2, 256 * 1024, 100, 2 * 1024};
        sizes.archivePayload = {2, 64 * 1024, 2, 64 * 1024, 20, 1024};
        sizes.archiveRuntime = {2, 128 * 1024, 4, 128 * 1024, 20, 1024, 1, 256 * 1024};
        sizes.productExecutableBytes = 128 * 1024;
        sizes.responsiveBigFileBytes = 64LL * 1024 * 1024;
        sizes.responsiveSmallFiles = {10, 200, 1024, 4 * 1024};
        sizes.stoppedCopyBytes = 256LL * 1024 * 1024;
        sizes.windowStreamLines = 100000;
        sizes.uploadOutputBytes = 16LL * 1024 * 1024;
        sizes.hashedOutput = {4LL * 1024 * 1024, 1024 * 1024, 4, 256 * 1024};
        return sizes;
    }
};
