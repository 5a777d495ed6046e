#include "packaging/InstallerGeneration.h"

#include "fsutil/DebugFilePruning.h"
#include "packaging/InstallerCompression.h"
#include "packaging/MetadataNaming.h"
#include "packaging/PayloadArchiving.h"
#include "packaging/ReleaseProof.h"
#include "packaging/ToolStep.h"
#include "tools/LogSink.h"
#include "tools/ProgressSink.h"

#include <QDir>

namespace {

// robocopy reports success with any exit code below 8.
constexpr int robocopyHighestSuccessCode = 7;

const QString offlineStepName = QStringLiteral("binarycreator offline_install");

QString binarycreator(const PackagingContext &context)
{
    return joinPath(context.inputs.qtifwBinFolder, QStringLiteral("binarycreator.exe"));
}

// The offline installer's invocation, taking its packages from `source`:
// "-p packages", or "--repository" and a repository built from them.
ToolInvocation offlineInstaller(const PackagingContext &context, const QStringList &source)
{
    const StagingLayout &layout = context.layout;
    return {binarycreator(context),
            QStringList{QStringLiteral("-v")} + context.compressionArguments
                + QStringList{QStringLiteral("-c"), layout.forTools(layout.configFile)} + source
                + QStringList{layout.forTools(layout.offlineInstaller(context.versionString))},
            layout.root, context.world.limits.offlineInstallerMs};
}

ToolInvocation offlineInstallerFromPackages(const PackagingContext &context)
{
    return offlineInstaller(context, {QStringLiteral("-p"), context.layout.forTools(context.layout.packages)});
}

StageEnd pruneRuntime(PackagingContext &context)
{
    context.progress().beginStage(QStringLiteral("删除不发布的库"));
    for (const QString &name : pruneDebugLibraries(context.layout.runtimePayload, context.log()))
        context.failedSteps.append(QStringLiteral("remove ") + name);
    QDir().mkpath(context.layout.output);
    return StageEnd::GoOn;
}

// Takes the archives repogen has just compressed instead of compressing the
// packages a second time, which roughly halves the stage when both
// installers are wanted. A framework too old for --repository, or anything
// else that makes that attempt fail, falls back to the packages; only the
// second attempt can fail the step.
JobStep offlineInstallerFromRepositoryStep(PackagingContext &context)
{
    return JobStep::toolStep(
        [&context]() -> std::optional<ToolCall> {
            if (!context.world.offline || !context.repositoryBuilt)
                return std::nullopt;
            context.progress().beginStage(offlineStepName);
            const QString repository = context.layout.forTools(context.layout.repository);
            return ToolCall{offlineInstaller(context, {QStringLiteral("--repository"), repository}),
                            [&context, repository](const ToolOutcome &outcome) {
                                if (outcome.succeeded())
                                    return offlineStepName + QStringLiteral(" success.");
                                // The run says it was cancelled, once, when it unwinds.
                                if (outcome.end == ToolOutcome::End::Cancelled || context.cancelled())
                                    return QString();
                                return QStringLiteral("%1 from %2 failed: %3; building it from packages")
                                    .arg(offlineStepName, repository, outcome.failureReason());
                            }};
        },
        [&context](const ToolOutcome &outcome) {
            context.offlineFromRepositoryFailed = !outcome.succeeded();
            return StageEnd::GoOn;
        });
}

// Before anything reads the repository: the offline installer built from
// it and the record must see the name the share will get.
StageEnd nameRepositoryMetadata(PackagingContext &context)
{
    if (!context.repositoryBuilt)
        return StageEnd::GoOn;
    const MetadataNaming naming = nameMetadataAfterContent(context.layout.repository);
    if (naming.result == MetadataNaming::Result::Failed) {
        context.log().appendLine(QStringLiteral("在线仓库的元数据归档未能改名：%1").arg(naming.reason));
        context.failedSteps.append(QStringLiteral("rename repository metadata"));
    }
    return StageEnd::GoOn;
}

} // namespace

QVector<JobStep> installerToolSteps(PackagingContext &context)
{
    const StagingLayout &layout = context.layout;
    const QString packages = layout.forTools(layout.packages);
    QVector<JobStep> steps{
        JobStep::files([&context] {
            context.compressionArguments = compressionArguments(context.world.compression, context.log());
            context.archiveParts = archivePartCount(context.world.threads, context.log());
            return StageEnd::GoOn;
        }),
        payloadManifestStep(context),
    };
    steps += payloadArchiveSteps(context);
    steps += QVector<JobStep>{
        namedToolStep(
            context, QStringLiteral("repogen repository"),
            [&context, packages]() -> std::optional<ToolInvocation> {
                if (!context.world.online)
                    return std::nullopt;
                return ToolInvocation{
                    joinPath(context.inputs.qtifwBinFolder, QStringLiteral("repogen")),
                    QStringList{QStringLiteral("-v"), QStringLiteral("--update-new-components")}
                        + context.compressionArguments
                        + QStringList{QStringLiteral("-p"), packages,
                                      context.layout.forTools(context.layout.repository)},
                    context.layout.root, context.world.limits.repositoryMs};
            },
            0, [&context](bool succeeded) { context.repositoryBuilt = succeeded; }),
        JobStep::files([&context] { return nameRepositoryMetadata(context); }),
        componentKeyStep(context),
        namedToolStep(context, QStringLiteral("binarycreator online_installer"),
                      [&context, packages]() -> std::optional<ToolInvocation> {
                          if (!context.world.online)
                              return std::nullopt;
                          const StagingLayout &layout = context.layout;
                          return ToolInvocation{
                              binarycreator(context),
                              QStringList{QStringLiteral("-v"), QStringLiteral("--online-only")}
                                  + context.compressionArguments
                                  + QStringList{QStringLiteral("-c"), layout.forTools(layout.configFile),
                                                QStringLiteral("-p"), packages,
                                                layout.forTools(layout.onlineInstaller(context.versionString))},
                              layout.root, context.world.limits.onlineInstallerMs};
                      }),
        offlineInstallerFromRepositoryStep(context),
        namedToolStep(context, offlineStepName, [&context]() -> std::optional<ToolInvocation> {
            if (!context.world.offline)
                return std::nullopt;
            if (context.repositoryBuilt && !context.offlineFromRepositoryFailed)
                return std::nullopt;
            return offlineInstallerFromPackages(context);
        }),
    };
    return steps + releaseProofSteps(context);
}

QVector<JobStep> installerSteps(PackagingContext &context)
{
    // Both paths are absolute, so the folder only matters to robocopy's own
    // log; it is named here rather than inherited from the deployment so the
    // stage does not depend on which tool happened to run before it.
    QVector<JobStep> steps{
        namedToolStep(context, QStringLiteral("robocopy RuntimeEnv"),
                      [&context] {
                          return std::optional<ToolInvocation>(
                              {QStringLiteral("robocopy"),
                               {joinPath(context.sourceTree, QStringLiteral("3rdparty/win/bin/RuntimeEnv")),
                                context.layout.runtimePayload, QStringLiteral("/E"), QStringLiteral("/NP")},
                               context.layout.payload,
                               context.world.limits.runtimeCopyMs});
                      },
                      robocopyHighestSuccessCode),
        JobStep::files([&context] { return pruneRuntime(context); }),
    };
    return steps + installerToolSteps(context);
}
