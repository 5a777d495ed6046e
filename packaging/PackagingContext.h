#pragma once

#include "fsutil/FilePaths.h"
#include "packaging/PackagingInputs.h"
#include "packaging/PackagingWorld.h"
#include "packaging/ComponentKeyFile.h"
#include "packaging/PayloadParts.h"
#include "packaging/ReleaseProofState.h"
#include "packaging/ReleaseRecord.h"
#include "packaging/StagingLayout.h"
#include "jobs/StepChain.h"

#include <QStringList>

#include <memory>

class Cancellation;
class LogSink;
class ProgressSink;
struct CopyReport;
class StagingLock;

// One tree copy of a run: what copyDirectoryTree takes besides the log.
struct TreeCopyOrder
{
    QString source;
    QString target;
    QStringList patterns;
    bool overwrite = false;
};

// One package's data on its way into archives made at once.
struct PackageArchiving
{
    QString package;           // the package's folder name
    QString archiveBase;       // its archives' names: <archiveBase>-<n>.7z
    PayloadSplit split;
    QVector<QByteArray> partKeys;  // per part: the key of its archive
    QVector<int> toCompress;       // the parts no archive was found for
    ComponentKey released;         // what the repository's key file will say
};

// What the steps of one run share. Paths are derived once, at the start.
// File work reads and writes it on the worker thread and tool steps on the
// job's thread, one step at a time, never both at once.
struct PackagingContext
{
    PackagingContext(const PackagingInputs &inputs, const PackagingWorld &world, LogSink &log,
                     const Cancellation *cancellation = nullptr, ProgressSink *progress = nullptr);
    PackagingContext(PackagingContext &&other);
    ~PackagingContext();

    const PackagingInputs inputs;
    const PackagingWorld world;
    const StagingLayout layout;

    const QString productFolder;  // absolute folder of the product executable
    const QString sourceTree;     // absolute folder of the project file

    QString sourceVersion;        // what git said, once asked
    QString sourceCommit;         // the source tree's commit; empty where git could not tell
    QString versionString;
    QStringList compressionArguments;  // "--ac <level>" or nothing, once judged
    int archiveParts = 1;         // archives of the payload made at once, once judged; 1: none
    QString archivegen;           // the framework's archivegen, once found
    // Each package's data in its parts while archivegen runs, in the order
    // of the packages' names.
    QVector<PackageArchiving> packageArchives;
    bool payloadArchived = false; // every part is in its archive in its data folder
    bool repositoryBuilt = false;
    bool offlineFromRepositoryFailed = false;
    ReleaseProofState proof;      // the payload as it was, and the repository's archives read back
    QStringList failedSteps;      // names of the steps that did not succeed, in run order
    FocusTarget focus = FocusTarget::None;
    bool stagingAccepted = false;  // the guard and the contents check let the folder be emptied
    std::optional<StagingContents> unrecognisedStaging;  // what stopped the run before emptying, if that did
    QString sourceVersionError;    // what git said on its standard error when it gave no version
    std::unique_ptr<StagingLock> stagingLock;  // held from before the emptying to the run's end
    // Also list output/ after failed steps, for a report of the run.
    bool describeEveryEnding = false;
    std::optional<QVector<RecordedFile>> outputFiles;  // once listed at the end of the run
    std::optional<ReleaseRecord> completeRecord;       // as written into the staging folder

    // Thread-safe: the worker and the job's thread both report here.
    LogSink &log() const { return m_log; }

    // Thread-safe as well: where the stages say how far the run is. Every
    // stage begins with its name; file work sizes it first where it can.
    ProgressSink &progress() const { return m_progress; }

    // The operator has stopped the run: no further step may start.
    bool cancelled() const;
    // The same question for the file work, asked between pieces.
    std::function<bool()> stopCheck() const;

    // The tree copies of one stage, in order, each ending at the operator's
    // stop; every file or folder that did not arrive becomes a failed step.
    // Their bytes, counted alongside, become the stage's size.
    void copyTrees(const QVector<TreeCopyOrder> &copies);

    // Names the failures of one tree copy as failed steps, "copy <path below
    // the source>", the first ten of them and then how many there were.
    void recordCopyFailures(const CopyReport &report);

private:
    void copyTree(const QString &source, const QString &target, const QStringList &patterns, bool overwrite,
                  const std::function<void(qint64)> &bytesDone);

    LogSink &m_log;
    const Cancellation *const m_cancellation;
    ProgressSink &m_progress;
};
