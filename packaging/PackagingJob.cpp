#include "packaging/PackagingJob.h"

#include "packaging/InstallerGeneration.h"
#include "packaging/PayloadAssembly.h"
#include "packaging/PluginRefresh.h"
#include "packaging/Preconditions.h"
#include "packaging/StagingLock.h"
#include "packaging/ReleaseRecording.h"
#include "packaging/StagingTree.h"
#include "packaging/VersionStamping.h"
#include "tools/LogSink.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

HostFolders hostFoldersOfThisProcess()
{
    return {QDir::currentPath(), QCoreApplication::applicationDirPath(), QDir::homePath()};
}

QVector<JobStep> packagingSteps(PackagingContext &context)
{
    QVector<JobStep> steps{
        JobStep::files([&context] { return checkPreconditions(context); }),
        // Every check comes before the emptying, which takes the previous
        // release with it: a run that cannot finish must leave that in place.
        sourceVersionStep(context),
        sourceCommitStep(context),
        JobStep::files([&context] { return checkSourceVersion(context); }),
        JobStep::files([&context] { return prepareStagingTree(context); }),
        JobStep::files([&context] { return stampVersion(context); }),
    };
    steps += payloadSteps(context);
    steps += JobStep::files([&context] { return refreshPlugins(context); });
    steps += installerSteps(context);
    steps += JobStep::files([&context] { return recordOutput(context); });
    return steps;
}

PackagingJob::PackagingJob(const PackagingInputs &inputs, const PackagingWorld &world, QObject *parent,
                           QTextCodec *toolCodec)
    : Job(parent, toolCodec)
    , m_context(std::make_unique<PackagingContext>(inputs, world, log(), &cancellation(), &progressSink()))
{
    // The record of a run that a check stopped names the line that stopped it.
    connect(this, &Job::line, this, [this](const QString &text) { m_lastLine = lastLineOf(text); });
    // Tools run on the job's thread, between the file steps that take and
    // give up the lock, so the lock is never touched from two threads.
    connect(this, &Job::runningToolsChanged, this, [this](const QVector<qint64> &processIds) {
        if (m_context->stagingLock)
            m_context->stagingLock->recordRunningTools(processIds);
    });
}

PackagingJob::~PackagingJob()
{
    tearDown();
}

void PackagingJob::start()
{
    runSteps(packagingSteps(*m_context), [this](bool ranThrough) { conclude(ranThrough); });
}

void PackagingJob::describeEveryEnding()
{
    m_context->describeEveryEnding = true;
}

void PackagingJob::conclude(bool ranThrough)
{
    PackagingResult result;
    // A step cut short by the operator says nothing of its own: the one
    // line is the cancellation.
    if (cancelRequested()) {
        result.ending = RunEnding::Cancelled;
    } else if (!ranThrough) {
        result.ending = RunEnding::Stopped;
        result.focus = m_context->focus;
    } else {
        result.ending = m_context->failedSteps.isEmpty() ? RunEnding::Completed : RunEnding::StepsFailed;
    }
    result.stagingAccepted = m_context->stagingAccepted;
    result.unrecognisedStaging = m_context->unrecognisedStaging;
    const QString endingLine = runEndingLine(result.ending, m_context->failedSteps);
    if (!endingLine.isNull())
        log().appendLine(endingLine);

    // Stopped in the moment after its record was written, the run still
    // did not end as one that may be published.
    if (result.ending != RunEnding::Completed && m_context->completeRecord)
        QFile::remove(m_context->layout.record);
    // A run ran through to "打包完成" only with its record written.
    m_record = result.ending == RunEnding::Completed && m_context->completeRecord
                   ? *m_context->completeRecord
                   : recordOfRun(*m_context, result.ending, QDateTime::currentDateTime());
    // The next run may start as soon as this one has said how it ended.
    m_context->stagingLock.reset();
    finishAfterLines([this, result] {
        m_record.endingLine = m_lastLine;
        emit finished(result);
    });
}
