#include "packaging/PayloadArchiving.h"

#include "packaging/ArchiveCache.h"
#include "packaging/ContentKey.h"
#include "packaging/InstallerCompression.h"
#include "packaging/ShareArchives.h"
#include "tools/LogSink.h"
#include "tools/ProgressSink.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

namespace {

QString megabytes(qint64 bytes)
{
    return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1) + QStringLiteral(" MB");
}

// Windows starts a program with at most 32,767 characters of command line.
constexpr int longestCommandLine = 32000;

// The product's archives keep the name they have always had; any other
// package's carry its name, so that the console and the repository tell
// them apart.
const QString productPackage = QStringLiteral("Starlingcraft");

QString archiveBaseOf(const QString &package)
{
    return package == productPackage ? QStringLiteral("payload") : package;
}

// The archive's entries are named from the folder each source is in, the
// part's, so that they unpack at their paths below the data folder;
// repogen gives its archiver full paths the same way.
QStringList archivegenArguments(const QString &level, const PayloadSplit &split, int index)
{
    QStringList arguments{QStringLiteral("-c"), level, split.archive(index)};
    for (const QString &entry : split.topEntries(index))
        arguments.append(joinPath(split.partFolder(index), entry));
    return arguments;
}

// Why a part's archivegen could not be started, before anything moves: a
// data folder with thousands of entries at its top would not fit one
// command line.
std::optional<QString> tooLongForOneStart(const QString &archivegen, const PayloadSplit &split)
{
    for (int i = 0; i < split.partCount(); ++i) {
        const QStringList arguments = archivegenArguments(QStringLiteral("5"), split, i);
        if (archivegen.size() + arguments.join(QLatin1Char(' ')).size() + 3 * arguments.size() > longestCommandLine)
            return QStringLiteral("%1 entries at the top of data are too many for one command line")
                .arg(split.topEntries(i).size());
    }
    return std::nullopt;
}

QString archiveName(const PayloadSplit &split, int index)
{
    return QFileInfo(split.archive(index)).fileName();
}

// The packages of the template whose data the framework would compress:
// the product's, then the others in name order.
QStringList packagesWithData(const StagingLayout &layout)
{
    QStringList packages;
    const QStringList names = QDir(layout.packages).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (QFileInfo(layout.packageData(name)).isDir())
            packages.append(name);
    }
    // The product's parts first: its archivegen lines lead, as they always did.
    if (packages.removeOne(productPackage))
        packages.prepend(productPackage);
    return packages;
}

QString versionOf(const QString &packageXml)
{
    QFile file(packageXml);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return QString();
    return document.documentElement().firstChildElement(QStringLiteral("Version")).text().trimmed();
}

// What is said of a component whose content changed while its version did
// not: customers who have it installed are never offered it, since the
// maintenance tool updates a component only when its version rises.
void sayIfChangedUnderSameVersion(LogSink &log, const QString &package, const ComponentKey &now,
                                  const std::optional<ComponentKey> &onShare,
                                  const std::optional<ComponentKey> &madeHere)
{
    QString compared;
    if (onShare && onShare->version == now.version && onShare->key != now.key)
        compared = QStringLiteral("发布共享上的");
    else if (madeHere && madeHere->version == now.version && madeHere->key != now.key)
        compared = QStringLiteral("本机上次打包的");
    if (compared.isEmpty())
        return;
    log.appendLine(
        QStringLiteral("%1 %2 的内容与%3不同，但版本号未变：已安装的客户不会收到这些更改，请提高其package.xml中的版本号")
            .arg(package, now.version, compared));
}

// Where this desk remembers what it last released of a component.
QString madeHereRecord(const ArchiveCache &cache, const QString &package)
{
    return joinPath(joinPath(cache.folder(), QStringLiteral("released")), package + QStringLiteral(".txt"));
}

ArchiveCache cacheOf(const PackagingContext &context)
{
    return ArchiveCache(context.world.archiveCacheFolder, context.world.archiveCacheBytes);
}

// The share's own archives in the data folder in place of the parts',
// through the cache: fetched once, then taken from the cache like any
// archive. False when any of them could not be had; what was placed is
// removed again by the split's moving back.
bool placeShareArchives(PackagingContext &context, const ArchiveCache &cache, const ShareArchives &share,
                        PackageArchiving &archiving, const ComponentKey &released)
{
    const QString data = archiving.split.places().data;
    for (const QString &name : released.archives) {
        const QString target = joinPath(data, name);
        if (QFileInfo::exists(target))
            return false;
        const QByteArray sha1 = share.statedSha1(archiving.package, released.version, name);
        if (sha1.isEmpty())
            return false;
        // Known by the SHA-1 the share states for it: no level and no
        // archiver of this desk shaped it, so neither goes into its key.
        const QByteArray key = archiveKey(sha1, -1, QByteArrayLiteral("release share"));
        archiving.split.addPlacedArchive(target);
        if (cache.take(key, target) == ArchiveCache::Take::Taken)
            continue;
        if (!share.fetch(archiving.package, released.version, name, target)) {
            context.log().appendLine(QStringLiteral("未能从发布共享取得%1，改为压缩本机的内容")
                                         .arg(QDir::toNativeSeparators(joinPath(
                                             joinPath(share.folder(), archiving.package), released.version + name))));
            return false;
        }
        cache.store(key, target);
    }
    return true;
}

// Takes what the cache holds for each part; the rest is left to compress.
void takeCachedParts(PackagingContext &context, const ArchiveCache &cache, PackageArchiving &archiving)
{
    const PayloadSplit &split = archiving.split;
    for (int i = 0; i < split.partCount(); ++i) {
        switch (cache.take(archiving.partKeys.at(i), split.archive(i))) {
        case ArchiveCache::Take::Taken:
            context.log().appendLine(QStringLiteral("archivegen %1 内容未变，取自压缩缓存").arg(archiveName(split, i)));
            continue;
        case ArchiveCache::Take::Damaged:
            context.log().appendLine(QStringLiteral("压缩缓存中%1的存档已损坏，已删除，重新压缩").arg(archiveName(split, i)));
            break;
        case ArchiveCache::Take::Missing:
        case ArchiveCache::Take::Failed:
            break;
        }
        archiving.toCompress.append(i);
    }
}

// Lists, keys and splits one package's data folder. False when the
// package stays as it is for the framework to compress (a line says why
// where it matters); a stop also gives false, and what moved is put back
// by the restoring step.
bool splitPackage(PackagingContext &context, const QString &package, const QByteArray &archiver, int level,
                  const ArchiveCache &cache, const ShareArchives &share, bool shareReadable)
{
    const StagingLayout &layout = context.layout;
    const QString data = layout.packageData(package);
    const PayloadContents contents = payloadContents(data);
    const QVector<PayloadPart> parts = stableParts(contents.files, context.archiveParts);
    if (parts.isEmpty())
        return false;
    PackageArchiving archiving{package, archiveBaseOf(package), PayloadSplit(), {}, {}, {}};
    archiving.split = PayloadSplit({data, layout.packageParts(package), archiving.archiveBase}, contents, parts);
    const std::optional<QString> tooLong = tooLongForOneStart(context.archivegen, archiving.split);
    const auto refuse = [&context, &parts](const QString &reason) {
        context.log().appendLine(QStringLiteral("安装内容未能分成%1个部分（%2），改由安装工具自己压缩安装内容")
                                     .arg(QString::number(parts.size()), reason));
        return false;
    };
    if (tooLong)
        return refuse(*tooLong);

    QStringList allFiles = contents.keptFiles;
    for (const WeighedFile &file : contents.files)
        allFiles.append(file.path);
    const std::optional<FileIdentities> identities = identifyFiles(data, allFiles, context.stopCheck());
    if (!identities) {
        if (context.cancelled())
            return false;
        return refuse(QStringLiteral("cannot read every file"));
    }
    for (int i = 0; i < parts.size(); ++i) {
        archiving.partKeys.append(
            archiveKey(contentKey(parts.at(i).files, archiving.split.emptyFolders(i), *identities), level, archiver));
    }
    ComponentKey &released = archiving.released;
    released.version = versionOf(layout.packageXmlOf(package));
    released.key = contentKey(allFiles, contents.emptyFolders, *identities);

    const std::optional<ComponentKey> onShare = shareReadable ? share.componentKey(package) : std::nullopt;
    const std::optional<ComponentKey> madeHere =
        cache.isEnabled() ? readComponentKey(madeHereRecord(cache, package)) : std::nullopt;
    sayIfChangedUnderSameVersion(context.log(), package, released, onShare, madeHere);

    const QString failure = archiving.split.moveIntoParts(context.stopCheck());
    if (!failure.isEmpty())
        return refuse(failure);
    if (context.cancelled()) {
        context.packageArchives.append(archiving);
        return false;
    }
    const bool sameAsShare = onShare && !released.version.isEmpty() && onShare->version == released.version
                             && onShare->key == released.key;
    if (sameAsShare && placeShareArchives(context, cache, share, archiving, *onShare)) {
        context.log().appendLine(QStringLiteral("%1 %2 与发布共享上的内容相同，沿用共享上的安装包").arg(package, released.version));
        released.archives = onShare->archives;
    } else {
        // Whatever of the share's archives arrived goes again.
        archiving.split.removePlacedArchives();
        takeCachedParts(context, cache, archiving);
        for (int i = 0; i < archiving.split.partCount(); ++i)
            released.archives.append(archiveName(archiving.split, i));
    }
    context.packageArchives.append(archiving);
    return true;
}

// Runs on the worker: finds archivegen, keys every package's data and
// moves its files into their parts, taking every archive that exists
// already.
StageEnd splitPayload(PackagingContext &context)
{
    context.packageArchives.clear();
    context.payloadArchived = false;
    if (context.archiveParts < 2 || !(context.world.online || context.world.offline))
        return StageEnd::GoOn;
    const QString bin = context.inputs.qtifwBinFolder;
    // Found the way the system starts it, with ".exe" on Windows.
    context.archivegen = QStandardPaths::findExecutable(QStringLiteral("archivegen"), {bin});
    if (context.archivegen.isEmpty()) {
        context.log().appendLine(QStringLiteral("没有找到archivegen：%1，改由安装工具自己压缩安装内容")
                                     .arg(QDir::toNativeSeparators(joinPath(bin, QStringLiteral("archivegen")))));
        return StageEnd::GoOn;
    }
    const QByteArray archiver = archiverIdentity(context.archivegen);
    const int level = archiveLevel(context.world.compression);
    const ArchiveCache cache = cacheOf(context);
    const ShareArchives share(context.world.releaseShareFolder);
    const bool shareReadable = share.isReadable();
    if (share.isConfigured() && !shareReadable) {
        context.log().appendLine(QStringLiteral("无法读取发布共享上的仓库：%1，本次不沿用其中的安装包")
                                     .arg(QDir::toNativeSeparators(share.folder())));
    }
    for (const QString &package : packagesWithData(context.layout)) {
        splitPackage(context, package, archiver, level, cache, share, shareReadable);
        if (context.cancelled())
            break;
    }
    return StageEnd::GoOn;
}

// Runs on the job's thread: one archivegen per part that no archive was
// found for, every package's at once.
QVector<ToolCall> archivegenCalls(PackagingContext &context)
{
    QVector<ToolCall> calls;
    int total = 0;
    for (const PackageArchiving &archiving : qAsConst(context.packageArchives))
        total += archiving.toCompress.size();
    if (total == 0)
        return calls;
    const QString level = QString::number(archiveLevel(context.world.compression));
    // The parts take about as long as each other, so the archives done of
    // all of them say how far the stage is.
    ProgressSink &progress = context.progress();
    progress.beginStage(QStringLiteral("archivegen"));
    progress.setStageTotal(total);
    for (const PackageArchiving &archiving : qAsConst(context.packageArchives)) {
        const PayloadSplit &split = archiving.split;
        for (const int i : archiving.toCompress) {
            const QString name = archiveName(split, i);
            context.log().appendLine(QStringLiteral("archivegen %1 开始压缩：%2个文件，%3")
                                         .arg(name, QString::number(split.part(i).files.size()),
                                              megabytes(split.part(i).bytes)));
            // Not in the part's folder: a folder a process works in cannot be
            // removed on Windows while anything of that process is left.
            const ToolInvocation invocation{context.archivegen, archivegenArguments(level, split, i),
                                            context.layout.root, context.world.limits.archiveMs};
            // Only success has a line of its own: the first failure says what
            // becomes of the payload, once, when every part has ended.
            calls.append({invocation, [name, &progress](const ToolOutcome &outcome) {
                              progress.advance(1);
                              return outcome.succeeded() ? QStringLiteral("archivegen %1 success.").arg(name) : QString();
                          }});
        }
    }
    return calls;
}

// The archive of the n-th call, counted over every package's parts to compress.
QString archiveOfCall(const PackagingContext &context, int call)
{
    for (const PackageArchiving &archiving : context.packageArchives) {
        if (call < archiving.toCompress.size())
            return archiveName(archiving.split, archiving.toCompress.at(call));
        call -= archiving.toCompress.size();
    }
    return QString();
}

StageEnd archivegenEnded(PackagingContext &context, const QVector<ToolOutcome> &outcomes)
{
    const auto failed = std::find_if(outcomes.cbegin(), outcomes.cend(), [](const ToolOutcome &outcome) {
        return !outcome.succeeded() && outcome.end != ToolOutcome::End::Cancelled;
    });
    const bool allSucceeded = std::all_of(outcomes.cbegin(), outcomes.cend(),
                                          [](const ToolOutcome &outcome) { return outcome.succeeded(); });
    context.payloadArchived = allSucceeded;
    // The run says it was cancelled, once, when it unwinds.
    if (!allSucceeded && !context.cancelled() && failed != outcomes.cend()) {
        const int index = static_cast<int>(failed - outcomes.cbegin());
        context.log().appendLine(QStringLiteral("archivegen %1 未成功（%2），改由安装工具自己压缩安装内容")
                                     .arg(archiveOfCall(context, index), failed->failureReason()));
    }
    return StageEnd::GoOn;
}

// Runs on the worker, also after a stop: the archives stay and the files
// they hold go, each new archive kept in the cache; or the files go back
// and the archives go, so that the data folders are as they were.
StageEnd settlePayload(PackagingContext &context)
{
    // With nothing to compress the tool step passed over, and every part
    // already has its archive.
    bool archived = context.payloadArchived;
    if (!archived && !context.cancelled()) {
        archived = std::all_of(context.packageArchives.cbegin(), context.packageArchives.cend(),
                               [](const PackageArchiving &archiving) { return archiving.toCompress.isEmpty(); });
    }
    const ArchiveCache cache = cacheOf(context);
    for (PackageArchiving &archiving : context.packageArchives) {
        PayloadSplit &split = archiving.split;
        if (archived) {
            for (const int i : qAsConst(archiving.toCompress))
                cache.store(archiving.partKeys.at(i), split.archive(i));
            split.removePartFolders();
            continue;
        }
        const QStringList left = split.moveBack();
        if (!left.isEmpty()) {
            context.log().appendLine(QStringLiteral("安装内容未能全部移回data：%1个文件仍在%2")
                                         .arg(QString::number(left.size()),
                                              QDir::toNativeSeparators(split.places().parts)));
            context.failedSteps.append(QStringLiteral("恢复安装内容"));
        }
    }
    if (!archived)
        context.packageArchives.clear();
    context.payloadArchived = archived && !context.packageArchives.isEmpty();
    cache.trim();
    return StageEnd::GoOn;
}

// Runs on the worker once the repository is built: beside each archived
// component's archives the key of what they hold, for the next run to
// compare with, and the same remembered on this desk.
StageEnd recordComponentKeys(PackagingContext &context)
{
    if (!context.payloadArchived)
        return StageEnd::GoOn;
    const ArchiveCache cache = cacheOf(context);
    for (const PackageArchiving &archiving : qAsConst(context.packageArchives)) {
        const ComponentKey &released = archiving.released;
        if (released.version.isEmpty())
            continue;
        if (context.repositoryBuilt) {
            const QString component = context.layout.repositoryComponent(archiving.package);
            if (QFileInfo(component).isDir())
                writeComponentKey(joinPath(component, componentKeyFileName()), released);
        }
        if (cache.isEnabled())
            writeComponentKey(madeHereRecord(cache, archiving.package), released);
    }
    return StageEnd::GoOn;
}

} // namespace

QVector<JobStep> payloadArchiveSteps(PackagingContext &context)
{
    return {
        JobStep::files([&context] { return splitPayload(context); }),
        JobStep::toolGroupStep([&context] { return archivegenCalls(context); },
                               [&context](const QVector<ToolOutcome> &outcomes) {
                                   return archivegenEnded(context, outcomes);
                               }),
        JobStep::restoring([&context] { return settlePayload(context); }),
    };
}

JobStep componentKeyStep(PackagingContext &context)
{
    return JobStep::files([&context] { return recordComponentKeys(context); });
}
