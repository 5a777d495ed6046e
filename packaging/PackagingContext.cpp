#include "packaging/PackagingContext.h"

#include "fsutil/DirectoryCopy.h"
#include "fsutil/TreeSize.h"
#include "fsutil/TreeWalk.h"
#include "packaging/StagingLock.h"
#include "tools/Cancellation.h"
#include "tools/ProgressSink.h"

#include <QFileInfo>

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
                                bool overwrite)
{
    if (cancelled())
        return;
    const CopyReport report =
        copyDirectoryTree(source, target, patterns, overwrite, log(), {}, stopCheck(), m_progress.advancer());
    if (report.sourceFound && !report.targetReady)
        failedSteps.append(QStringLiteral("copy ") + QFileInfo(source).fileName());
    recordCopyFailures(report);
}

void PackagingContext::copyTrees(const QVector<TreeCopyOrder> &copies)
{
    // Counted beside the copies rather than before them: the count walks the
    // same trees a step ahead (the copy then finds their folders in the
    // file system's cache), and on a second core it costs the copy nothing.
    // The copies' bytes are told from the start; the stage has a size, and
    // so a fraction, once the count is through.
    const std::function<bool()> stop = stopCheck();
    std::thread count([this, &copies, &stop] {
        qint64 bytes = 0;
        for (const TreeCopyOrder &copy : copies) {
            // The folder the copy itself will keep out of its source.
            bytes += treeBytes(copy.source, copy.patterns, realFolderLocation(QFileInfo(copy.target)), stop);
        }
        m_progress.setStageTotal(bytes);
    });
    for (const TreeCopyOrder &copy : copies)
        copyTree(copy.source, copy.target, copy.patterns, copy.overwrite);
    // The stage is over only with its size known: the next one must not
    // begin under a count still running.
    count.join();
}

void PackagingContext::recordCopyFailures(const CopyReport &report)
{
    const QStringList &failures = report.failures;
    for (int i = 0; i < failures.size() && i < namedCopyFailures; ++i)
        failedSteps.append(QStringLiteral("copy ") + failures.at(i));
    if (failures.size() > namedCopyFailures)
        failedSteps.append(QStringLiteral("共%1个文件复制失败").arg(failures.size()));
}
