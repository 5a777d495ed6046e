#include "packaging/PackagingContext.h"

#include "fsutil/DirectoryCopy.h"
#include "packaging/StagingLock.h"
#include "tools/Cancellation.h"

#include <QFileInfo>

namespace {

// Beyond this many failed files of one copy, the final line gives the count:
// the log above it names every one of them.
constexpr int namedCopyFailures = 10;

QString absoluteFolderOf(const QString &filePath)
{
    return QFileInfo(filePath).absolutePath();
}

} // namespace

PackagingContext::PackagingContext(const PackagingInputs &runInputs, const PackagingWorld &runWorld, LogSink &log,
                                   const Cancellation *cancellation)
    : inputs(runInputs)
    , world(runWorld)
    , layout(runInputs.stagingFolder)
    , productFolder(absoluteFolderOf(runInputs.productExecutable))
    , sourceTree(absoluteFolderOf(runInputs.projectFile))
    , m_log(log)
    , m_cancellation(cancellation)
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
                                bool overwrite)
{
    if (cancelled())
        return;
    const CopyReport report = copyDirectoryTree(source, target, patterns, overwrite, log(), {}, stopCheck());
    if (report.sourceFound && !report.targetReady)
        failedSteps.append(QStringLiteral("copy ") + QFileInfo(source).fileName());
    recordCopyFailures(report);
}

void PackagingContext::recordCopyFailures(const CopyReport &report)
{
    const QStringList &failures = report.failures;
    for (int i = 0; i < failures.size() && i < namedCopyFailures; ++i)
        failedSteps.append(QStringLiteral("copy ") + failures.at(i));
    if (failures.size() > namedCopyFailures)
        failedSteps.append(QStringLiteral("共%1个文件复制失败").arg(failures.size()));
}
