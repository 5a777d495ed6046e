/*
 * Ends a packaging run by turning the state gathered in its context into a release record. The
 * commit step stores git's answer in the context, and recordOutput later digests output/, adds the
 * installer checksums and writes the record only while failedSteps is empty. Problems met here are
 * appended to failedSteps instead of stopping the run, so that list decides whether a
 * completeRecord exists. The commit step has to come first, because recordOfRun merely copies what
 * the context holds by then.
 */
#include "packaging/ReleaseRecording.h"

#include "packaging/InstallerChecksums.h"
#include "packaging/InstallerCompression.h"
#include "tools/GitVersion.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace {

QString recordStep(const QString &name)
{
    return QStringLiteral("record ") + name;
}

// The checksums go beside the installers before the record lists output/,
// so that the record vouches for them and the upload publishes them with
// the rest. The installers were just read for the record; only the new
// file is read again.
bool addInstallerChecksums(PackagingContext &context, FolderListing &listing)
{
    const QString path = context.layout.installerChecksums;
    const QString name = QFileInfo(path).fileName();
    // An empty result means there is nothing to write, which counts as success and leaves the
    // listing as it was.
    const QByteArray checksums = installerChecksums(listing, name);
    if (checksums.isEmpty())
        return true;
    if (!writeInstallerChecksums(path, checksums))
        return false;
    // Entries passed as already read are taken over unread, so a checksum file from before this
    // write must be dropped or its old digest would stay in the record.
    FolderListing installersRead = listing;
    installersRead.files.erase(std::remove_if(installersRead.files.begin(), installersRead.files.end(),
                                              [&](const ListedFile &file) { return file.path == name; }),
                               installersRead.files.end());
    // This second listing can itself be stopped or meet an unreadable file; the caller looks at
    // both afterwards.
    listing = listFolderWithDigests(context.layout.output, context.stopCheck(), {}, &installersRead);
    return true;
}

} // namespace

JobStep sourceCommitStep(PackagingContext &context)
{
    return JobStep::toolStep(
        [&context] { return std::optional<ToolCall>(ToolCall{sourceCommitQuery(context.sourceTree), {}}); },
        [&context](const ToolOutcome &outcome) {
            context.sourceCommit = sourceCommitFrom(outcome);
            return StageEnd::GoOn;
        });
}

StageEnd recordOutput(PackagingContext &context)
{
    if (!context.failedSteps.isEmpty() && !context.describeEveryEnding)
        return StageEnd::GoOn;
    FolderListing listing = listFolderWithDigests(context.layout.output, context.stopCheck());
    // The run unwinds as cancelled and claims nothing.
    if (listing.stopped)
        return StageEnd::GoOn;
    if (context.failedSteps.isEmpty() && listing.unreadable.isEmpty()) {
        if (!addInstallerChecksums(context, listing))
            context.failedSteps.append(recordStep(QFileInfo(context.layout.installerChecksums).fileName()));
        if (listing.stopped)
            return StageEnd::GoOn;
    }
    // An unreadable "a/b.exe" becomes the failed step "record output/a/b.exe".
    for (const QString &path : listing.unreadable)
        context.failedSteps.append(recordStep(QStringLiteral("output/") + path));
    // Set before the check for failed steps, so that recordOfRun can list the files for a
    // StepsFailed ending too.
    context.outputFiles = recordedFiles(listing);
    if (!context.failedSteps.isEmpty())
        return StageEnd::GoOn;

    ReleaseRecord record = recordOfRun(context, RunEnding::Completed, QDateTime::currentDateTime());
    record.endingLine = runEndingLine(RunEnding::Completed, {});
    // On failure completeRecord stays unset and the failed step keeps the run from counting as
    // completed.
    if (!writeReleaseRecord(context.layout.record, record)) {
        context.failedSteps.append(recordStep(QFileInfo(context.layout.record).fileName()));
        return StageEnd::GoOn;
    }
    context.completeRecord = record;
    return StageEnd::GoOn;
}

ReleaseRecord recordOfRun(const PackagingContext &context, RunEnding ending, const QDateTime &finished)
{
    ReleaseRecord record;
    record.ending = ending;
    record.failedSteps = context.failedSteps;
    record.versionString = context.versionString;
    record.sourceVersion = context.sourceVersion;
    // Without a version string the date stays null.
    if (!context.versionString.isEmpty())
        record.releaseDate = context.world.today;
    record.finished = finished;
    record.sourceCommit = context.sourceCommit;
    record.sourceTree = context.inputs.projectFile.isEmpty() ? QString() : context.sourceTree;
    record.productExecutable = absoluteCleanPath(context.inputs.productExecutable);
    record.stagingFolder = context.layout.root;
    record.online = context.world.online;
    record.offline = context.world.offline;
    record.compressionLevel = usableCompressionLevel(context.world.compression);
    // A listing of a run that was cut short would describe half of it.
    if (ending == RunEnding::Completed || ending == RunEnding::StepsFailed)
        record.files = context.outputFiles;
    return record;
}

QString runEndingLine(RunEnding ending, const QStringList &failedSteps)
{
    switch (ending) {
    case RunEnding::Completed:
        return QStringLiteral("打包完成,可上传至服务器");
    case RunEnding::StepsFailed:
        // Two failed steps "a" and "b" fill the placeholder as "a, b".
        return QStringLiteral("打包未完成，失败的步骤：%1").arg(failedSteps.join(QStringLiteral(", ")));
    case RunEnding::Cancelled:
        return QStringLiteral("打包已取消");
    case RunEnding::Stopped:
        break;
    }
    return QString();
}
