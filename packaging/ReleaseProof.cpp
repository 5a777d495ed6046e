/*
 * Proves a release by comparing what its repository's archives hold with the payload as it was
 * before compression. The manifest is recorded first, by a step that has to run before the
 * packages are compressed. Once the installers are built, the next steps plan the readback, run
 * the archive reader in rounds until no archive waits, and compare every file with the manifest.
 * What they share lies in context.proof: each step fills fields that the next one tests before
 * doing anything. A failed proof is logged and named in failedSteps, while the stages themselves
 * still return GoOn.
 */
#include "packaging/ReleaseProof.h"

#include "fsutil/DirectoryClearing.h"
#include "fsutil/FileDigests.h"
#include "packaging/ArchiveCache.h"
#include "publish/RepositoryIndex.h"
#include "settings/ToolPaths.h"
#include "tools/LogSink.h"
#include "tools/ProgressSink.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Both the title of the readback stage and the entry in failedSteps, which failProof looks up by
// this very text.
const QString proofStep = QStringLiteral("校验安装包");

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Where a payload file lies in the staging folder, for the operator.
QString payloadPlace(const QString &package, const QString &path)
{
    return QStringLiteral("packages/%1/data/%2").arg(package, path);
}

QString archivePlace(const ArchiveToRead &archive)
{
    return QStringLiteral("output/repository/%1/%2").arg(archive.package, QFileInfo(archive.path).fileName());
}

// A core count of 0 still gives one reader. With none, readerCalls would start nothing and the
// waiting list would never shrink.
int readersAtOnce(const PackagingContext &context)
{
    return std::max(context.world.threads.processorCores, 1);
}

bool installersAsked(const PackagingContext &context)
{
    return context.world.online || context.world.offline;
}

// Can be called more than once in a run, for instance by weighOfflineInstaller and again by
// compareReadback, so the step is named only if it is not there yet.
void failProof(PackagingContext &context)
{
    if (!context.failedSteps.contains(proofStep))
        context.failedSteps.append(proofStep);
}

// Runs on the worker, before anything of the payload is compressed.
StageEnd recordManifest(PackagingContext &context)
{
    ReleaseProofState &proof = context.proof;
    // Settled before the installers are asked about, so that an unusable setting is logged even in
    // a run that builds none.
    proof.wanted = releaseProofWanted(context.world.proof, context.log());
    if (!proof.wanted || !installersAsked(context))
        return StageEnd::GoOn;
    ProgressSink &progress = context.progress();
    progress.beginStage(QStringLiteral("记录安装内容"));
    const PayloadListing listing = listPayload(context.layout.packages);
    // This stage is measured in bytes, unlike the readback stage, which counts archives.
    progress.setStageTotal(listing.bytes());
    const ManifestRecording recording =
        recordPayloadManifest(listing, readersAtOnce(context), context.stopCheck(), progress.advancer());
    // A stop is no failure of the proof. manifestComplete stays false, and planReadback then
    // leaves the archives alone.
    if (recording.stopped)
        return StageEnd::GoOn;
    for (const QString &file : recording.unreadable)
        context.log().appendLine(QStringLiteral("无法读取安装内容中的文件：%1").arg(shown(file)));
    if (!recording.unreadable.isEmpty()) {
        // The partial manifest is not kept: compared with it, every file that could not be read
        // here would later look like an extra one in the installer.
        failProof(context);
        return StageEnd::GoOn;
    }
    proof.manifest = recording.manifest;
    proof.manifestComplete = true;
    return StageEnd::GoOn;
}

// An offline installer from the packages compressed them again itself;
// all that can be told without installing it is that it is not smaller
// than the ready archives it must carry whole.
void weighOfflineInstaller(PackagingContext &context)
{
    // The ready archives give a lower bound for the installer's size. With ready archives of 300
    // and 200 bytes, an installer of 450 bytes fails the proof, while one of 500 or more passes
    // with a line saying that it was not read back.
    const QFileInfo installer(context.layout.offlineInstaller(context.versionString));
    if (!installer.isFile())
        return;
    qint64 archives = 0;
    for (const PackageManifest &package : context.proof.manifest.packages) {
        const QString data = joinPath(joinPath(context.layout.packages, package.package), QStringLiteral("data"));
        // Ready archives are found as the files directly in the data folder that package.files
        // does not list. Subfolders are not entered, so comparing the bare file name with the
        // recorded path is enough.
        for (const QFileInfo &entry : QDir(data).entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
            if (std::none_of(package.files.cbegin(), package.files.cend(),
                             [&entry](const ManifestFile &file) { return file.path == entry.fileName(); }))
                archives += entry.size();
        }
    }
    // The installer also holds compressed files and its own program, which are not counted here,
    // so this test can show that something is missing but not that everything is there.
    if (installer.size() < archives) {
        context.log().appendLine(QStringLiteral("离线安装程序比它必须包含的压缩包还小：%1字节，压缩包共%2字节")
                                     .arg(QString::number(installer.size()), QString::number(archives)));
        failProof(context);
        return;
    }
    context.log().appendLine(
        QStringLiteral("离线安装程序由packages生成，未经读回校验：%1字节，其中必须包含的压缩包共%2字节")
            .arg(QString::number(installer.size()), QString::number(archives)));
}

// The package's ready archive of that repository file name, if it is one:
// the repository names it after the component's version.
const ManifestFile *readyArchiveFor(const PackageManifest *package, const QString &fileName)
{
    // A package the manifest does not know has no ready archives, so its archives are unpacked and
    // their files reported as extra.
    if (!package)
        return nullptr;
    for (const ManifestFile &archive : package->readyArchives) {
        // The version stands before the archive's own name, so the end of the name is compared:
        // 1.4.0runtime.7z matches a recorded runtime.7z. The first match in the manifest's order
        // is taken.
        if (fileName.endsWith(archive.path))
            return &archive;
    }
    return nullptr;
}

ArchiveCache archiveCacheOf(const PackagingContext &context)
{
    return ArchiveCache(context.world.archiveCacheFolder, context.world.archiveCacheBytes);
}

// An archive whose bytes an earlier proof unpacked gives the same files
// again: those bytes are read and hashed, not unpacked and compared anew.
// Compressing and unpacking are what take the time of a release whose
// runtime did not change.
void recallEarlierProofs(PackagingContext &context)
{
    const ArchiveCache cache = archiveCacheOf(context);
    if (!cache.isEnabled())
        return;
    ReleaseProofState &proof = context.proof;
    QStringList paths;
    // Maps a place in paths back to one in proof.archives, since ready archives are left out. If
    // archive 0 is ready and 1 and 2 are not, indices is {1, 2} and the first digest belongs to
    // archive 1.
    QVector<int> indices;
    for (int i = 0; i < proof.archives.size(); ++i) {
        if (!proof.archives.at(i).readyArchive) {
            paths.append(proof.archives.at(i).path);
            indices.append(i);
        }
    }
    const QVector<FileDigest> digests = digestFiles(paths, readersAtOnce(context), context.stopCheck()).digests;
    for (int j = 0; j < digests.size(); ++j) {
        // An archive that cannot be hashed stays unproven with an empty sha256. It still goes to
        // the reader, and keepProofs stores nothing for it.
        if (digests.at(j).result != FileDigest::Result::Read)
            continue;
        ArchiveToRead &archive = proof.archives[indices.at(j)];
        // Kept even when the cache knows nothing of these bytes, because keepProofs files the new
        // proof under this digest.
        archive.sha256 = digests.at(j).sha256;
        const QByteArray kept = cache.proofOf(archive.sha256);
        if (kept.isEmpty())
            continue;
        const std::optional<QVector<ManifestFile>> files = manifestFilesFromText(kept);
        // A kept proof that cannot be parsed or names no file proves nothing. It is dropped and
        // the archive unpacked again, after which keepProofs can store a new one.
        if (!files || files->isEmpty()) {
            cache.dropProof(archive.sha256);
            continue;
        }
        archive.provenBefore = true;
        // Set although no reader runs for this archive, so that filesReadBack takes its files from
        // provenFiles.
        archive.read = true;
        archive.provenFiles = *files;
    }
}

// Runs on the worker: which archives to read, with what, and where.
StageEnd planReadback(PackagingContext &context)
{
    // Each early return leaves readingBack false, which makes compareReadback do nothing. The
    // reader step then has no work either, as waiting is still empty.
    ReleaseProofState &proof = context.proof;
    if (!installersAsked(context))
        return StageEnd::GoOn;
    if (!proof.wanted) {
        context.log().appendLine(
            QStringLiteral("settings.ini中的%1=false：没有读回校验安装包，此次发布未经证明包含全部安装内容")
                .arg(context.world.proof.settingKey));
        return StageEnd::GoOn;
    }
    // recordManifest was stopped or has already failed the proof, so there is nothing to compare
    // with and nothing to add to the log.
    if (!proof.manifestComplete)
        return StageEnd::GoOn;
    context.progress().beginStage(proofStep);
    // An offline installer made from the repository is covered by reading that repository back. It
    // is weighed only when it came from the packages, which is the case if the repository was not
    // built or making the installer from it failed.
    if (context.world.offline && !(context.repositoryBuilt && !context.offlineFromRepositoryFailed))
        weighOfflineInstaller(context);
    // A repository that repogen did not finish has failed its own step.
    if (!context.repositoryBuilt)
        return StageEnd::GoOn;

    const QString updates = joinPath(context.layout.repository, QStringLiteral("Updates.xml"));
    const std::optional<RepositoryIndex> index = readRepositoryIndexAt(updates);
    // Without the index nobody can tell which archives the installer would fetch, so this fails
    // the proof instead of passing with nothing compared.
    if (!index) {
        context.log().appendLine(QStringLiteral("无法读取在线仓库的索引：%1").arg(shown(updates)));
        failProof(context);
        return StageEnd::GoOn;
    }
    const QString configured = archiveReaderProgram(context.world.proof.reader);
    // A bare program name is searched for in PATH. An absolute path that the search does not
    // return is still accepted below if it can be executed, but a relative one is not.
    proof.reader = QStandardPaths::findExecutable(configured);
    if (proof.reader.isEmpty() && QFileInfo(configured).isAbsolute() && QFileInfo(configured).isExecutable())
        proof.reader = configured;
    if (proof.reader.isEmpty()) {
        context.log().appendLine(QStringLiteral("没有找到读取压缩包的程序：%1（settings.ini中的%2）")
                                     .arg(shown(configured), context.world.proof.readerKey));
        failProof(context);
        return StageEnd::GoOn;
    }

    // Set only now that there are an index, a reader and a complete manifest, since
    // compareReadback relies on all of them.
    proof.readingBack = true;
    // Files left by an earlier run would otherwise be taken for files that this run's archives
    // gave.
    emptyDirectory(context.layout.proofScratch);
    for (const IndexedArchive &indexed : index->archives) {
        // An entry with no checksum file beside it is passed over. It is neither read nor counted
        // in the closing line.
        if (!indexed.checksumFileBeside)
            continue;
        ArchiveToRead archive;
        // The first part of the indexed path names the package: for org.tool/1.4.0content.7z it is
        // org.tool.
        archive.package = indexed.path.section(QLatin1Char('/'), 0, 0);
        archive.path = joinPath(context.layout.repository, indexed.path);
        archive.name = QFileInfo(archive.path).fileName();
        // Each archive gets a numbered folder of its own, from 1 up. In a shared folder a path
        // that two archives hold would be overwritten by the second, and compareReadback could no
        // longer notice the duplicate.
        archive.scratch = joinPath(context.layout.proofScratch, QString::number(proof.archives.size() + 1));
        archive.readyArchive = readyArchiveFor(proof.manifest.package(archive.package), archive.name) != nullptr;
        proof.archives.append(archive);
    }
    // Has to come before the waiting list is built, because that list leaves out what is
    // provenBefore.
    recallEarlierProofs(context);
    for (int i = 0; i < proof.archives.size(); ++i) {
        const ArchiveToRead &archive = proof.archives.at(i);
        if (archive.readyArchive || archive.provenBefore)
            continue;
        // The reader is told to unpack into this folder with -C, which needs it to exist.
        QDir().mkpath(archive.scratch);
        proof.waiting.append(i);
    }
    // Ready and already proven archives are not in the total, as readersEnded advances only for
    // those a reader was started on.
    context.progress().setStageTotal(proof.waiting.size());
    return StageEnd::GoOn;
}

// Runs on the job's thread: the next few archives, one reader each, as
// many at once as the machine has cores.
QVector<ToolCall> readerCalls(PackagingContext &context)
{
    ReleaseProofState &proof = context.proof;
    QVector<ToolCall> calls;
    // The calls are for the front of waiting, in its order, and nothing is removed here:
    // readersEnded matches outcomes to archives by position. Ten waiting archives on eight cores
    // make a round of eight and then one of two.
    const int count = std::min(static_cast<int>(proof.waiting.size()), readersAtOnce(context));
    for (int i = 0; i < count; ++i) {
        const ArchiveToRead &archive = proof.archives.at(proof.waiting.at(i));
        const ToolInvocation invocation{proof.reader,
                                        {QStringLiteral("-x"), QStringLiteral("-f"), archive.path,
                                         QStringLiteral("-C"), archive.scratch},
                                        context.layout.root, context.world.limits.archiveMs};
        // Quiet when all is well: the verdict comes once every file is compared.
        calls.append({invocation, [](const ToolOutcome &) { return QString(); }});
    }
    return calls;
}

StageEnd readersEnded(PackagingContext &context, const QVector<ToolOutcome> &outcomes)
{
    ReleaseProofState &proof = context.proof;
    QVector<int> again;
    for (int i = 0; i < outcomes.size(); ++i) {
        // Outcome i belongs to waiting.at(i), so waiting must not change between readerCalls and
        // the end of this loop.
        const int index = proof.waiting.at(i);
        ArchiveToRead &archive = proof.archives[index];
        const ToolOutcome &outcome = outcomes.at(i);
        if (outcome.succeeded()) {
            archive.read = true;
            context.progress().advance(1);
        } else if (outcome.end == ToolOutcome::End::Cancelled) {
            // Ended because another reader of the same round failed; its
            // archive is still to be read.
            again.append(index);
        } else {
            // An unreadable archive does not fail the proof yet. The others are still read, so
            // that compareReadback can report everything at once.
            proof.unreadable.append(
                QStringLiteral("无法读取压缩包：%1（%2）").arg(shown(archive.path), outcome.failureReason()));
            context.progress().advance(1);
        }
    }
    // Cancelled archives go to the front and those not started follow. With waiting {2, 5, 7, 9}
    // and three outcomes, success, cancelled and failure, the next list is {5, 9}.
    proof.waiting = again + proof.waiting.mid(outcomes.size());
    // After a cancel the rest of waiting is simply left, and compareReadback returns before
    // judging the half-read release.
    if (context.cancelled() || proof.waiting.isEmpty())
        return StageEnd::GoOn;
    return StageEnd::Again;
}

// A file an archive gave back.
struct ReadFile
{
    // Index into proof.archives, which leads to the package and to the archive's name for the log.
    int archive = 0;
    QString path;  // below the package's data folder
    QString file;  // where it lies, absolute; empty for a file an earlier proof read
    std::optional<FileDigest> known;  // what an earlier proof read
};

// Lists the files archive by archive in the order of proof.archives. compareReadback and
// keepProofs rely on digests having the same order.
QVector<ReadFile> filesReadBack(const ReleaseProofState &proof)
{
    QVector<ReadFile> files;
    for (int i = 0; i < proof.archives.size(); ++i) {
        const ArchiveToRead &archive = proof.archives.at(i);
        // Passes over archives the reader failed on, and ready ones too, which are never marked
        // read and are compared whole instead.
        if (!archive.read)
            continue;
        if (archive.provenBefore) {
            for (const ManifestFile &file : archive.provenFiles) {
                // A remembered file is given a digest as if it had just been read, so that both
                // kinds go through the same comparison with today's manifest.
                FileDigest digest;
                digest.result = FileDigest::Result::Read;
                digest.size = file.size;
                digest.sha256 = file.sha256;
                files.append({i, file.path, QString(), digest});
            }
            continue;
        }
        const QDir scratch(archive.scratch);
        // Hidden and system files are included, as an extra file must not escape the comparison
        // for being hidden.
        QDirIterator walk(archive.scratch, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        QVector<ReadFile> ofArchive;
        while (walk.hasNext()) {
            const QString file = walk.next();
            ofArchive.append({i, scratch.relativeFilePath(file), file, std::nullopt});
        }
        // A directory walk promises no order. Sorting makes the differences come out in the same
        // order on each run.
        std::sort(ofArchive.begin(), ofArchive.end(),
                  [](const ReadFile &a, const ReadFile &b) { return a.path < b.path; });
        files += ofArchive;
    }
    return files;
}

QString sizeAndDigest(qint64 size, const QByteArray &sha256)
{
    return QStringLiteral("%1字节，SHA-256 %2").arg(QString::number(size), QString::fromLatin1(sha256));
}

// What each archive unpacked in a proof that passed gave, for the next
// run that meets the same bytes.
void keepProofs(PackagingContext &context, const QVector<ReadFile> &files, const QVector<FileDigest> &digests)
{
    // Called only after a comparison without differences, so what is stored are lists that matched
    // a manifest. digests may be longer than files, as the ready archives' digests follow at its
    // end.
    const ArchiveCache cache = archiveCacheOf(context);
    const ReleaseProofState &proof = context.proof;
    QHash<int, QVector<ManifestFile>> unpacked;
    for (int i = 0; i < files.size(); ++i) {
        // Files with a known digest came out of the cache, so their archive's proof need not be
        // stored again.
        if (!files.at(i).known)
            unpacked[files.at(i).archive].append({files.at(i).path, digests.at(i).size, digests.at(i).sha256});
    }
    for (auto each = unpacked.cbegin(); each != unpacked.cend(); ++each) {
        const ArchiveToRead &archive = proof.archives.at(each.key());
        // The digest is empty when the cache is off or the archive could not be hashed, and then
        // there is no key to store the proof under.
        if (!archive.sha256.isEmpty())
            cache.keepProof(archive.sha256, manifestFilesText(each.value()));
    }
}

// Runs on the worker: every file read back against the manifest.
StageEnd compareReadback(PackagingContext &context)
{
    ReleaseProofState &proof = context.proof;
    if (!proof.readingBack || context.cancelled())
        return StageEnd::GoOn;
    LogSink &log = context.log();
    // Starts with the archives the reader failed on, so one of them is enough to fail the proof
    // even if every other file matches.
    QStringList differences = proof.unreadable;

    const QVector<ReadFile> files = filesReadBack(proof);
    QStringList paths;
    for (const ReadFile &file : files) {
        if (!file.known)
            paths.append(file.file);
    }
    QVector<int> whole;  // ready archives, compared as the files they are
    for (int i = 0; i < proof.archives.size(); ++i) {
        if (proof.archives.at(i).readyArchive) {
            whole.append(i);
            paths.append(proof.archives.at(i).path);
        }
    }
    const QVector<FileDigest> read = digestFiles(paths, readersAtOnce(context), context.stopCheck()).digests;
    // After a cancel some files may not have been read. Judging them would report differences that
    // do not exist.
    if (context.cancelled())
        return StageEnd::GoOn;
    // Every file's digest in the order of files, then the ready archives'.
    QVector<FileDigest> digests;
    // read skips the files with known digests, so it needs an index of its own. With files A
    // (known), B and C and one ready archive R, read is {B, C, R} and digests becomes {A, B, C,
    // R}; R is then found at files.size() + 0, which is 3.
    int next = 0;
    for (const ReadFile &file : files)
        digests.append(file.known ? *file.known : read.at(next++));
    for (; next < read.size(); ++next)
        digests.append(read.at(next));

    // package -> path -> archive index that gave it
    QHash<QString, QHash<QString, int>> seen;
    // A null expected means that the file should not be there. An unreadable file is told apart
    // before sizes and digests are compared, because its digest says nothing about its bytes.
    const auto compare = [&](const ManifestFile *expected, const QString &package, const QString &path,
                             const FileDigest &digest, const ArchiveToRead &archive) {
        const QString place = payloadPlace(package, path);
        if (!expected) {
            differences.append(QStringLiteral("安装包中多出文件：%1（%2）").arg(place, archivePlace(archive)));
            return;
        }
        if (digest.result != FileDigest::Result::Read) {
            differences.append(QStringLiteral("无法读取从%1读回的文件：%2").arg(archivePlace(archive), place));
            return;
        }
        if (digest.size != expected->size || digest.sha256 != expected->sha256) {
            differences.append(QStringLiteral("安装包中的文件与安装内容不同：%1（%2中为%3；应为%4）")
                                   .arg(place, archivePlace(archive), sizeAndDigest(digest.size, digest.sha256),
                                        sizeAndDigest(expected->size, expected->sha256)));
        }
    };
    // Holds pointers into proof.manifest, which must not change while they are used. Ready
    // archives are left out, so an unpacked file does not count as one of them by bearing its
    // path.
    QHash<QString, QHash<QString, const ManifestFile *>> expected;
    for (const PackageManifest &package : proof.manifest.packages) {
        for (const ManifestFile &file : package.files)
            expected[package.package].insert(file.path, &file);
    }
    for (int i = 0; i < files.size(); ++i) {
        const ReadFile &file = files.at(i);
        const ArchiveToRead &archive = proof.archives.at(file.archive);
        QHash<QString, int> &ofPackage = seen[archive.package];
        // The same path from two archives: the installer would unpack one
        // over the other.
        const ManifestFile *wanted = ofPackage.contains(file.path) ? nullptr
                                                                    : expected.value(archive.package).value(file.path);
        // Noted even when the file is extra or differs, so that the check for missing files does
        // not report the same path a second time.
        ofPackage.insert(file.path, file.archive);
        compare(wanted, archive.package, file.path, digests.at(i), archive);
    }
    for (int j = 0; j < whole.size(); ++j) {
        const ArchiveToRead &archive = proof.archives.at(whole.at(j));
        // Not null here: planReadback set readyArchive by the same lookup in the same manifest. If
        // either lookup changes, the other has to follow.
        const ManifestFile *ready = readyArchiveFor(proof.manifest.package(archive.package), archive.name);
        seen[archive.package].insert(ready->path, whole.at(j));
        compare(ready, archive.package, ready->path, digests.at(files.size() + j), archive);
    }
    for (const PackageManifest &package : proof.manifest.packages) {
        // A package none of whose archives gave a file yields an empty hash, so all its files are
        // reported missing. The same happens to the files of an archive that could not be read, in
        // addition to its own line.
        const QHash<QString, int> &ofPackage = seen.value(package.package);
        for (const QVector<ManifestFile> *list : {&package.files, &package.readyArchives}) {
            for (const ManifestFile &file : *list) {
                if (!ofPackage.contains(file.path))
                    differences.append(
                        QStringLiteral("安装包中缺少文件：%1").arg(payloadPlace(package.package, file.path)));
            }
        }
    }

    // Done before the verdict, so the unpacked files go away after a failed proof as well. The
    // folder is emptied first because rmdir removes only an empty one.
    emptyDirectory(context.layout.proofScratch);
    QDir().rmdir(context.layout.proofScratch);
    for (const QString &line : differences)
        log.appendLine(line);
    if (!differences.isEmpty()) {
        failProof(context);
        return StageEnd::GoOn;
    }
    // Stored only past the check for differences, as a later run will trust these lists without
    // unpacking the archives.
    keepProofs(context, files, digests);
    const auto provenBefore = std::count_if(proof.archives.cbegin(), proof.archives.cend(),
                                            [](const ArchiveToRead &archive) { return archive.provenBefore; });
    if (provenBefore > 0) {
        log.appendLine(QStringLiteral("其中%1个压缩包与以前解压校验过的字节相同（SHA-256一致），按当时读出的文件比较，没有再次解压")
                           .arg(QString::number(provenBefore)));
    }
    // Counts all archives taken up from the index, including ready ones and those proven before,
    // not just the ones unpacked in this run.
    log.appendLine(QStringLiteral("安装包校验通过：在线仓库的%1个压缩包与安装内容的%2个文件一致")
                       .arg(QString::number(proof.archives.size()), QString::number(proof.manifest.fileCount())));
    return StageEnd::GoOn;
}

} // namespace

// The step keeps a reference to the context, which therefore has to outlive it. The same goes for
// the steps below.
JobStep payloadManifestStep(PackagingContext &context)
{
    return JobStep::files([&context] { return recordManifest(context); });
}

// The order matters: planning fills the archive and waiting lists, the tool step repeats for as
// long as readersEnded returns Again, and the comparison needs every reader to have ended.
QVector<JobStep> releaseProofSteps(PackagingContext &context)
{
    return {
        JobStep::files([&context] { return planReadback(context); }),
        JobStep::toolGroupStep([&context] { return readerCalls(context); },
                               [&context](const QVector<ToolOutcome> &outcomes) {
                                   return readersEnded(context, outcomes);
                               }),
        JobStep::files([&context] { return compareReadback(context); }),
    };
}
