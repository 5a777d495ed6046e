#include "publish/TreePublication.h"

#include "fsutil/FilePaths.h"
#include "publish/FilePublishing.h"
#include "publish/UploadOrder.h"
#include "publish/UploadTree.h"
#include "tools/LogSink.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isInside(const QString &relativePath, const QString &relativeFolder)
{
    return relativePath.startsWith(relativeFolder + QLatin1Char('/'));
}

class TreePublication
{
public:
    TreePublication(const QString &sourceDir, const QString &targetDir, LogSink &log,
                    const std::function<bool()> &stopRequested, const std::function<void(qint64)> &bytesDone)
        : m_sourceDir(sourceDir)
        , m_targetDir(targetDir)
        , m_log(log)
        , m_stopRequested(stopRequested)
        , m_bytesDone(bytesDone)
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
        makeFolders(tree.folders);
        for (const QString &file : tree.files) {
            if (!canReach(file))
                ++m_report.filesFailed;
        }

        const UploadOrder order = orderForUpload(tree.files);
        m_report.updateListsInSource = order.updateLists.size();
        for (const QString &file : order.payload) {
            if (canReach(file))
                publishOne(file);
            if (m_report.stopped)
                return m_report;
        }
        // Updates.xml and the metadata archives beside it describe one
        // release and name its archives: with any new file missing, the
        // share's previous ones are the only ones still telling the truth.
        for (const QString &file : order.metadataArchives) {
            if (m_report.filesFailed > 0)
                return m_report;
            publishOne(file);
            if (m_report.stopped)
                return m_report;
        }
        for (const QString &file : order.updateLists) {
            if (m_report.filesFailed > 0)
                return m_report;
            if (publishOne(file))
                ++m_report.updateListsPublished;
            if (m_report.stopped)
                return m_report;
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

    bool publishOne(const QString &relativePath)
    {
        if (m_stopRequested && m_stopRequested()) {
            m_report.stopped = true;
            return false;
        }
        const QString sourcePath = joinPath(m_sourceDir, relativePath);
        qint64 written = 0;
        std::function<void(qint64)> piecesWritten;
        if (m_bytesDone) {
            piecesWritten = [this, &written](qint64 bytes) {
                written += bytes;
                m_bytesDone(bytes);
            };
        }
        const PublishResult result =
            publishFile(sourcePath, joinPath(m_targetDir, relativePath), {}, m_stopRequested, piecesWritten);
        if (m_bytesDone && result != PublishResult::Stopped) {
            const qint64 size = QFileInfo(sourcePath).size();
            if (size > written)
                m_bytesDone(size - written);
        }
        if (result == PublishResult::Stopped) {
            m_report.stopped = true;
            return false;
        }
        const bool published = result == PublishResult::Published;
        published ? ++m_report.filesPublished : ++m_report.filesFailed;
        m_log.appendLine(QStringLiteral("copy %1 %2").arg(sourcePath, QString::number(published ? 1 : 0)));
        return published;
    }

    const QString m_sourceDir;
    const QString m_targetDir;
    LogSink &m_log;
    const std::function<bool()> &m_stopRequested;
    const std::function<void(qint64)> &m_bytesDone;
    PublicationReport m_report;
    QStringList m_foldersSkipped;
};

} // namespace

PublicationReport publishTree(const QString &sourceDir, const QString &targetDir, const QStringList &patterns,
                              LogSink &log, const std::function<bool()> &stopRequested,
                              const std::function<void(qint64)> &bytesDone)
{
    return TreePublication(sourceDir, targetDir, log, stopRequested, bytesDone).publish(patterns);
}
