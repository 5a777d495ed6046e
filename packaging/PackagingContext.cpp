#include "packaging/PackagingContext.h"

#include "fsutil/DirectoryCopy.h"
#include "fsutil/TreeSize.h"
#include "fsutil/TreeWalk.h"
#include "packaging/StagingLock.h"
#include "tools/Cancellation.h"
#include "tools/ProgressSink.h"

#include <QFileInfo>

#include <atomic>
#include <thread>

namespace {

// Beyond this many failed files of one copy, the final line gives the count:
// the log above it names every one of them.
constexpr int namedCopyFailures = 10;

QString absoluteFolderOf(const QString &filePath)
{
    return QFileInfo(filePath).absolutePath();
}

// A context whose caller does not watch its progress still has somewhere
// to report it.
ProgressSink &unwatched()
{
    static NoProgress nobody;
    return nobody;
}

} // namespace

PackagingContext::PackagingContext(const PackagingInputs &runInputs, const PackagingWorld &runWorld, LogSink &log,
                                   const Cancellation *cancellation, ProgressSink *progress)
    : inputs(runInputs)
    , world(runWorld)
    , layout(runInputs.stagingFolder)
    , productFolder(absoluteFolderOf(runInputs.productExecutable))
    , sourceTree(absoluteFolderOf(runInputs.projectFile))
    , m_log(log)
    , m_cancellation(cancellation)
    , m_progress(progress ? *progress : unwatched())
{
}

PackagingContext::PackagingContext(PackagingContext &&other) = default;
PackagingContext::~PackagingContext() = default;

bool PackagingContext::cancelled() const
{
    return m_cancellation && m_cancellation->isRequested();
}

std::function<bool()> PackagingContext::stopCheck() const
{
    const Cancellation *const cancellation = m_cancellation;
    return [cancellation] { return cancellation && cancellation->isRequested(); };
}

void PackagingContext::copyTree(const QString &source, const QString &target, const QStringList &patterns,
                                bool overwrite, const std::function<void(qint64)> &bytesDone)
{
    if (cancelled())
        return;
    const CopyReport report = copyDirectoryTree(source, target, patterns, overwrite, log(), {}, stopCheck(), bytesDone);
    if (report.sourceFound && !report.targetReady)
        failedSteps.append(QStringLiteral("copy ") + QFileInfo(source).fileName());
    recordCopyFailures(report);
}

void PackagingContext::copyTrees(const QVector<TreeCopyOrder> &copies)
{
    // Counted beside the copies, not before them: the count lists the same
    // trees, which on a tree of many small files costs a good part of the
    // copy's own time, and on a second core the copy does not wait for it.
    // The stage has a size, and so a fraction, once the count is through;
    // the copies' bytes are told from the start. A count the copies outran
    // (a machine with no core to spare) is given up: the stage is whole
    // all the same, at what was copied.
    const std::function<bool()> operatorStopped = stopCheck();
    std::atomic_bool copiesOver{false};
    std::atomic_bool counted{false};
    const std::function<bool()> stopCounting = [&] { return copiesOver.load() || operatorStopped(); };
    std::thread count([&] {
        qint64 bytes = 0;
        for (const TreeCopyOrder &copy : copies) {
            // The folder the copy itself will keep out of its source.
            bytes += treeBytes(copy.source, copy.patterns, realFolderLocation(QFileInfo(copy.target)), stopCounting);
        }
        if (!stopCounting()) {
            m_progress.setStageTotal(bytes);
            counted = true;
        }
    });

    std::atomic<qint64> copied{0};
    const std::function<void(qint64)> bytesDone = [this, &copied](qint64 bytes) {
        copied.fetch_add(bytes, std::memory_order_relaxed);
        m_progress.advance(bytes);
    };
    for (const TreeCopyOrder &copy : copies)
        copyTree(copy.source, copy.target, copy.patterns, copy.overwrite, bytesDone);
    copiesOver = true;
    count.join();
    if (!counted && !operatorStopped())
        m_progress.setStageTotal(copied.load());
}

void PackagingContext::recordCopyFailures(const CopyReport &report)
{
    const QStringList &failures = report.failures;
    for (int i = 0; i < failures.size() && i < namedCopyFailures; ++i)
        failedSteps.append(QStringLiteral("copy ") + failures.at(i));
    if (failures.size() > namedCopyFailures)
        failedSteps.append(QStringLiteral("共%1个文件复制失败").arg(failures.size()));
}
