#include "packaging/PackagingJob.h"

#include "packaging/InstallerGeneration.h"
#include "packaging/PayloadAssembly.h"
#include "packaging/PluginRefresh.h"
#include "packaging/Preconditions.h"
#include "packaging/StagingLock.h"
#include "packaging/StagingTree.h"
#include "packaging/VersionStamping.h"
#include "tools/LogSink.h"

#include <QCoreApplication>
#include <QDir>

HostFolders hostFoldersOfThisProcess()
{
    return {QDir::currentPath(), QCoreApplication::applicationDirPath(), QDir::homePath()};
}

QVector<JobStep> packagingSteps(PackagingContext &context)
{
    QVector<JobStep> steps{
        JobStep::files([&context] { return checkPreconditions(context); }),
        JobStep::files([&context] { return prepareStagingTree(context); }),
        sourceVersionStep(context),
        JobStep::files([&context] { return stampVersion(context); }),
    };
    steps += payloadSteps(context);
    steps += JobStep::files([&context] { return refreshPlugins(context); });
    steps += installerSteps(context);
    return steps;
}

PackagingJob::PackagingJob(const PackagingInputs &inputs, const PackagingWorld &world, QObject *parent,
                           QTextCodec *toolCodec)
    : Job(parent, toolCodec)
    , m_context(std::make_unique<PackagingContext>(inputs, world, log(), &cancellation(), &progressSink()))
{
}

PackagingJob::~PackagingJob()
{
    tearDown();
}

void PackagingJob::start()
{
    runSteps(packagingSteps(*m_context), [this](bool ranThrough) { conclude(ranThrough); });
}

void PackagingJob::conclude(bool ranThrough)
{
    // The next run may start as soon as this one has said how it ended.
    m_context->stagingLock.reset();
    PackagingResult result;
    // A step cut short by the operator says nothing of its own: the one
    // line is the cancellation.
    if (cancelRequested()) {
        log().appendLine(QStringLiteral("打包已取消"));
        result = {RunEnding::Cancelled, FocusTarget::None};
    } else if (!ranThrough) {
        result = {RunEnding::Stopped, m_context->focus};
    } else if (!m_context->failedSteps.isEmpty()) {
        log().appendLine(QStringLiteral("打包未完成，失败的步骤：%1")
                             .arg(m_context->failedSteps.join(QStringLiteral(", "))));
        result = {RunEnding::StepsFailed, FocusTarget::None};
    } else {
        log().appendLine(QStringLiteral("打包完成,可上传至服务器"));
        result = {RunEnding::Completed, FocusTarget::None};
    }
    finishAfterLines([this, result] { emit finished(result); });
}
