#include "fsutil/DirectoryCopy.h"

#include "fsutil/FileByteCount.h"
#include "fsutil/FileCopy.h"
#include "fsutil/OwnFiles.h"
#include "fsutil/TreeWalk.h"
#include "tools/LogSink.h"

#include <QDir>
#include <QFileInfo>

namespace {

class TreeCopy : private TreeVisitor
{
public:
    TreeCopy(const QStringList &patterns, bool overwrite, LogSink &log,
             const std::function<void()> &atEachFolder, const std::function<bool()> &stopRequested,
             const std::function<void(qint64)> &bytesDone)
        : m_patterns(patterns)
        , m_overwrite(overwrite)
        , m_log(log)
        , m_atEachFolder(atEachFolder)
        , m_stopRequested(stopRequested)
        , m_bytesDone(bytesDone)
    {
    }

    CopyReport copyTop(const QString &sourceDir, const QString &targetDir)
    {
        if (!announceFolder())
            return m_report;
        const QFileInfo source(sourceDir);
        if (!source.isDir())
            return m_report;
        m_report.sourceFound = true;
        if (!QDir().mkpath(targetDir))
            return m_report;
        m_report.targetReady = true;

        m_sourceName = source.fileName();
        m_source = QDir(sourceDir);
        m_target = QDir(targetDir);
        walkTree(sourceDir, m_patterns, *this, realFolderLocation(QFileInfo(targetDir)));
        return m_report;
    }

private:
    // Lets the caller look in; false when the copy is to end here.
    bool announceFolder()
    {
        if (m_atEachFolder)
            m_atEachFolder();
        return !stopRequested();
    }

    bool stopRequested() override
    {
        if (!m_report.stopped && m_stopRequested && m_stopRequested())
            m_report.stopped = true;
        return m_report.stopped;
    }

    bool enterFolder(const QString &relativePath) override
    {
        if (!announceFolder())
            return false;
        if (!QDir().mkpath(m_target.absoluteFilePath(relativePath))) {
            ++m_report.foldersSkipped;
            m_report.failures.append(relativePath + QLatin1Char('/'));
            return false;
        }
        return true;
    }

    void file(const QString &relativePath, const QFileInfo &entry) override
    {
        const QString sourcePath = m_source.absoluteFilePath(relativePath);
        const QString targetPath = m_target.absoluteFilePath(relativePath);
        // Removing without asking first saves a look-up per file; when there
        // is nothing to remove the call simply fails. A read-only target is
        // most often this copy's own from an earlier run, mark and all.
        if (m_overwrite)
            removeOwnFile(targetPath);
        FileByteCount count(m_bytesDone);
        QString reason;
        const FileCopyResult result =
            copyFileNoReplace(sourcePath, targetPath, m_stopRequested, &reason, count.piecesWritten());
        // Only a file that was not copied whole costs a look at its size.
        if (result != FileCopyResult::Copied && result != FileCopyResult::Stopped)
            count.tellTheRest([&entry] { return entry.size(); });
        if (result == FileCopyResult::Stopped) {
            // Cut short by the operator: no verdict on the file, and the
            // walk asks again before the next entry.
            m_report.stopped = true;
            return;
        }
        const bool copied = result == FileCopyResult::Copied;
        // Without overwrite an existing target is kept on purpose; with it,
        // a target still there is one that could not be replaced.
        const bool failed = result == FileCopyResult::Failed || (!copied && m_overwrite);
        if (copied)
            ++m_report.filesCopied;
        else
            ++m_report.filesFailed;
        if (failed)
            m_report.failures.append(relativePath);
        m_log.appendLine(QStringLiteral("copy %1 %2").arg(sourcePath, QString::number(copied ? 1 : 0)));
        if (failed)
            logReason(reason);
    }

    void unreadableFolder(const QString &relativePath, const QString &reason) override
    {
        m_report.failures.append((relativePath.isEmpty() ? m_sourceName : relativePath) + QLatin1Char('/'));
        const QString folderPath = relativePath.isEmpty() ? m_source.path() : m_source.absoluteFilePath(relativePath);
        m_log.appendLine(QStringLiteral("copy %1 0").arg(folderPath));
        logReason(reason);
    }

    void logReason(const QString &reason)
    {
        if (!reason.isEmpty())
            m_log.appendLine(copyFailureReasonLine(reason));
    }

    const QStringList &m_patterns;
    const bool m_overwrite;
    LogSink &m_log;
    const std::function<void()> &m_atEachFolder;
    const std::function<bool()> &m_stopRequested;
    const std::function<void(qint64)> &m_bytesDone;
    CopyReport m_report;
    QString m_sourceName;
    QDir m_source;
    QDir m_target;
};

} // namespace

QString copyFailureReasonLine(const QString &reason)
{
    return QStringLiteral("原因：%1").arg(reason);
}

CopyReport copyDirectoryTree(const QString &sourceDir, const QString &targetDir,
                             const QStringList &patterns, bool overwrite, LogSink &log,
                             const std::function<void()> &atEachFolder,
                             const std::function<bool()> &stopRequested,
                             const std::function<void(qint64)> &bytesDone)
{
    return TreeCopy(patterns, overwrite, log, atEachFolder, stopRequested, bytesDone).copyTop(sourceDir, targetDir);
}
