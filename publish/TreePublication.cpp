#include "publish/TreePublication.h"

#include "fsutil/FileByteCount.h"
#include "fsutil/FileDigest.h"
#include "fsutil/FilePaths.h"
#include "publish/FilePublishing.h"
#include "publish/RepositoryIndex.h"
#include "publish/UploadOrder.h"
#include "publish/UploadTree.h"
#include "tools/LogSink.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

bool isInside(const QString &relativePath, const QString &relativeFolder)
{
    return relativeFolder.isEmpty() || relativePath.startsWith(relativeFolder + QLatin1Char('/'));
}

// What a file of the source meets in the target.
enum class Placement {
    NewName,    // nothing under its name, or something that is no file
    Unchanged,  // a file with the same content
    Replaces,   // a file with other content
};

class TreePublication
{
public:
    TreePublication(const QString &sourceDir, const QString &targetDir, LogSink &log,
                    const std::function<bool()> &stopRequested, const QHash<QString, ExpectedContent> &expected,
                    const std::function<void(qint64)> &bytesDone, bool verifyArchives)
        : m_sourceDir(sourceDir)
        , m_targetDir(targetDir)
        , m_log(log)
        , m_stopRequested(stopRequested)
        , m_expected(expected)
        , m_bytesDone(bytesDone)
        , m_verifyArchives(verifyArchives)
    {
    }

    PublicationReport publish(const QStringList &patterns)
    {
        if (!QFileInfo(m_sourceDir).isDir())
            return m_report;
        m_report.sourceFound = true;
        if (!QDir().mkpath(m_targetDir))
            return m_report;
        m_report.targetReady = true;

        const UploadTree tree = listUploadTree(m_sourceDir, patterns);
        // A folder of the output that could not be read holds files that
        // would be missing from the share.
        m_report.filesFailed += tree.unreadableFolders.size();
        for (const QString &file : tree.files)
            m_sourceFiles.insert(file.toCaseFolded());
        makeFolders(tree.folders);
        QStringList reachable;
        for (const QString &file : tree.files) {
            if (canReach(file))
                reachable.append(file);
            else
                ++m_report.filesFailed;
        }

        const UploadOrder order = orderForUpload(tree.files);
        m_report.updateListsInSource = order.updateLists.size();
        noteWhatTheTargetDescribes(order.updateLists);
        for (const QString &file : reachable) {
            if (stopNow())
                return m_report;
            m_placement.insert(file, placementOf(file));
        }
        if (m_report.stopped)
            return m_report;

        const UploadOrder ordered = orderForUpload(
            reachable, [this](const QString &file) { return m_placement.value(file) == Placement::Replaces; });
        for (const QString &file : ordered.payload) {
            publishOne(file);
            if (m_report.stopped)
                return m_report;
        }
        // Replacing, metadata archives and Updates.xml all change what the
        // target's Updates.xml describes, or describe one release anew:
        // with any new file missing, the target's present ones are the only
        // ones still telling the truth.
        for (const QStringList *group : {&ordered.replacements, &ordered.metadataArchives, &ordered.updateLists}) {
            for (const QString &file : *group) {
                if (m_report.filesFailed > 0)
                    return m_report;
                const bool written = publishOne(file) && m_placement.value(file) != Placement::Unchanged;
                if (m_report.stopped)
                    return m_report;
                if (written && group == &ordered.updateLists)
                    ++m_report.updateListsPublished;
            }
        }
        return m_report;
    }

private:
    // Every folder is made before any file is written, empty ones too; a
    // folder that cannot be made takes the folders below it along.
    void makeFolders(const QStringList &folders)
    {
        for (const QString &folder : folders) {
            if (!canReach(folder))
                continue;
            if (!QDir().mkpath(joinPath(m_targetDir, folder))) {
                m_foldersSkipped.append(folder);
                ++m_report.foldersSkipped;
            }
        }
    }

    bool canReach(const QString &relativePath) const
    {
        for (const QString &skipped : m_foldersSkipped) {
            if (isInside(relativePath, skipped))
                return false;
        }
        return true;
    }

    bool stopNow()
    {
        if (m_stopRequested && m_stopRequested())
            m_report.stopped = true;
        return m_report.stopped;
    }

    // What the target's Updates.xml files name before anything is written:
    // replacing one of those is what makes a failure after it leave the
    // target inconsistent. An index that cannot be read could name anything
    // in its folder.
    void noteWhatTheTargetDescribes(const QStringList &updateLists)
    {
        for (const QString &updateList : updateLists) {
            const QString targetPath = joinPath(m_targetDir, updateList);
            if (!QFileInfo(targetPath).isFile())
                continue;
            const QString folder = folderOfRelative(updateList);
            const std::optional<RepositoryIndex> index = readRepositoryIndexAt(targetPath);
            if (!index) {
                m_describedFolders.append(folder);
                continue;
            }
            for (const QString &file : index->describedFiles())
                m_describedFiles.insert(joinPath(folder, file).toCaseFolded());
        }
    }

    bool describedByTarget(const QString &relativePath) const
    {
        if (m_describedFiles.contains(relativePath.toCaseFolded()))
            return true;
        for (const QString &folder : m_describedFolders) {
            if (isInside(relativePath, folder))
                return true;
        }
        return false;
    }

    Placement placementOf(const QString &relativePath)
    {
        const QFileInfo target(joinPath(m_targetDir, relativePath));
        if (!target.isFile())
            return Placement::NewName;
        const QString sourcePath = joinPath(m_sourceDir, relativePath);
        if (target.size() != QFileInfo(sourcePath).size())
            return Placement::Replaces;
        return sameContent(relativePath, sourcePath, target.filePath()) ? Placement::Unchanged : Placement::Replaces;
    }

    // Reading a whole archive back over the network would cost as much as
    // writing it, so an archive is judged by the SHA-1 the framework keeps
    // beside it, unless the operator asked for the full read. The size was
    // compared already.
    bool sameContent(const QString &relativePath, const QString &sourcePath, const QString &targetPath)
    {
        const QString checksum = relativePath + QStringLiteral(".sha1");
        if (m_sourceFiles.contains(checksum.toCaseFolded())) {
            const QByteArray sourceSha1 = sha1StatedAt(joinPath(m_sourceDir, checksum));
            if (sourceSha1.isEmpty() || sourceSha1 != sha1StatedAt(joinPath(m_targetDir, checksum)))
                return false;
            return !m_verifyArchives || digestOf(targetPath).sha1 == sourceSha1;
        }
        const QByteArray sourceSha256 = m_expected.contains(relativePath)
                                            ? m_expected.value(relativePath).sha256
                                            : digestOf(sourcePath).sha256;
        return !sourceSha256.isEmpty() && sourceSha256 == digestOf(targetPath).sha256;
    }

    FileDigest digestOf(const QString &path)
    {
        const FileDigest digest = digestFile(path, m_stopRequested, m_verifyArchives);
        if (digest.result == FileDigest::Result::Stopped)
            m_report.stopped = true;
        return digest.result == FileDigest::Result::Read ? digest : FileDigest();
    }

    // The bytes that went out are not what the release is: the file stays
    // off the share, and the operator learns which it was.
    void reportUnlikeExpected(PublishResult result, const QString &relativePath, const QString &sourcePath)
    {
        if (result == PublishResult::UnlikeRecord) {
            m_log.appendLine(QStringLiteral("上传失败：%1 上传时读出的内容与发布记录不符，未放到服务器上").arg(sourcePath));
            return;
        }
        if (result != PublishResult::UnlikeStatedSha1)
            return;
        const bool checksumFileBeside = m_sourceFiles.contains((relativePath + QStringLiteral(".sha1")).toCaseFolded());
        m_log.appendLine(QStringLiteral("上传失败：在线仓库中的 %1 与 Updates.xml 不符：%2")
                             .arg(sourcePath, archiveProblemText(checksumFileBeside ? ArchiveProblem::UnlikeChecksumFile
                                                                                    : ArchiveProblem::UnlikeIndex)));
    }

    bool publishOne(const QString &relativePath)
    {
        if (stopNow())
            return false;
        const QString sourcePath = joinPath(m_sourceDir, relativePath);
        const Placement placement = m_placement.value(relativePath);
        if (placement == Placement::Unchanged) {
            m_log.appendLine(QStringLiteral("copy %1 unchanged").arg(sourcePath));
            if (m_bytesDone)
                m_bytesDone(QFileInfo(sourcePath).size());
            return true;
        }
        FileByteCount count(m_bytesDone);
        const PublishResult result = publishFile(sourcePath, joinPath(m_targetDir, relativePath), {}, m_stopRequested,
                                                 count.piecesWritten(), m_expected.value(relativePath));
        reportUnlikeExpected(result, relativePath, sourcePath);
        // A published file was told whole, piece by piece.
        if (result != PublishResult::Published && result != PublishResult::Stopped)
            count.tellTheRest([&sourcePath] { return QFileInfo(sourcePath).size(); });
        if (result == PublishResult::Stopped) {
            m_report.stopped = true;
            return false;
        }
        const bool published = result == PublishResult::Published;
        published ? ++m_report.filesPublished : ++m_report.filesFailed;
        if (published && placement == Placement::Replaces && describedByTarget(relativePath))
            m_report.replacedDescribed.append(relativePath);
        m_log.appendLine(QStringLiteral("copy %1 %2").arg(sourcePath, QString::number(published ? 1 : 0)));
        return published;
    }

    const QString m_sourceDir;
    const QString m_targetDir;
    LogSink &m_log;
    const std::function<bool()> &m_stopRequested;
    const QHash<QString, ExpectedContent> &m_expected;
    const std::function<void(qint64)> &m_bytesDone;
    const bool m_verifyArchives;
    PublicationReport m_report;
    QStringList m_foldersSkipped;
    QSet<QString> m_sourceFiles;  // case folded
    QHash<QString, Placement> m_placement;
    QSet<QString> m_describedFiles;  // case folded
    QStringList m_describedFolders;
};

} // namespace

PublicationReport publishTree(const QString &sourceDir, const QString &targetDir, const QStringList &patterns,
                              LogSink &log, const std::function<bool()> &stopRequested,
                              const QHash<QString, ExpectedContent> &expected,
                              const std::function<void(qint64)> &bytesDone, bool verifyArchives)
{
    return TreePublication(sourceDir, targetDir, log, stopRequested, expected, bytesDone, verifyArchives)
        .publish(patterns);
}
