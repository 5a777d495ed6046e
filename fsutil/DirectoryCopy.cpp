#include "fsutil/DirectoryCopy.h"

#include "fsutil/FileCopy.h"
#include "fsutil/FilePathCase.h"
#include "fsutil/FilePaths.h"
#include "tools/LogSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Qt lists a Windows shortcut to a folder as a folder, but a shortcut is a
// small file that may point anywhere (a whole drive): it is copied as that
// file, the way Windows' own tools copy it, and never followed.
bool isFolder(const QFileInfo &entry)
{
    return entry.isDir() && !entry.isShortcut();
}

// Where a folder really is. Shares and other places the file system cannot
// resolve fall back to the cleaned absolute path, which still tells two
// folders apart.
QString realLocation(const QFileInfo &folder)
{
    const QString canonical = folder.canonicalFilePath();
    return canonical.isEmpty() ? absoluteCleanPath(folder.filePath()) : canonical;
}

class TreeCopy
{
public:
    TreeCopy(const QStringList &patterns, bool overwrite, LogSink &log,
             const std::function<void()> &atEachFolder, const std::function<bool()> &stopRequested)
        : m_patterns(patterns)
        , m_overwrite(overwrite)
        , m_log(log)
        , m_atEachFolder(atEachFolder)
        , m_stopRequested(stopRequested)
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

        m_targetRoot = realLocation(QFileInfo(targetDir));
        m_sourceRoot = source.absoluteFilePath();
        copyContents(sourceDir, targetDir, realLocation(source));
        return m_report;
    }

private:
    // Lets the caller run its events; false when the copy is to end here.
    bool announceFolder()
    {
        if (m_atEachFolder)
            m_atEachFolder();
        if (m_stopRequested && m_stopRequested())
            m_report.stopped = true;
        return !m_report.stopped;
    }

    // Where a path lies below the source folder, for the report.
    QString belowSource(const QString &path) const
    {
        return QDir(m_sourceRoot).relativeFilePath(path);
    }

    void copySubFolder(const QString &sourceDir, const QString &targetDir, const QString &sourceLocation)
    {
        if (!announceFolder())
            return;
        // The folder was listed a moment ago, but the events just processed
        // may have run anything, including something that removed it.
        if (!QFileInfo(sourceDir).isDir())
            return;
        if (!QDir().mkpath(targetDir)) {
            ++m_report.foldersSkipped;
            m_report.failures.append(belowSource(sourceDir) + QLatin1Char('/'));
            return;
        }
        copyContents(sourceDir, targetDir, sourceLocation);
    }

    void copyContents(const QString &sourceDir, const QString &targetDir, const QString &sourceLocation)
    {
        const QDir source(sourceDir);
        const QDir target(targetDir);

        // One listing and one sort serve both passes: with AllDirs the
        // patterns apply to files only, so the folders come along unfiltered.
        const QFileInfoList entries =
            source.entryInfoList(m_patterns, QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot);

        for (const QFileInfo &entry : entries) {
            if (isFolder(entry))
                continue;
            const QString name = entry.fileName();
            // A shortcut to a folder came with the folders, past the patterns.
            if (entry.isDir() && !m_patterns.isEmpty() && !QDir::match(m_patterns, name))
                continue;
            copyFile(source.absoluteFilePath(name), target.absoluteFilePath(name));
        }

        m_foldersOnTheWayDown.append(sourceLocation);
        for (const QFileInfo &entry : entries) {
            if (!isFolder(entry))
                continue;
            // Only a link can lead somewhere other than one level further
            // down, so only a link costs a resolution of its real location.
            const QString name = entry.fileName();
            const QString location = isLink(entry) ? realLocation(entry) : joinPath(sourceLocation, name);
            if (leadsBackUp(location) || QString::compare(location, m_targetRoot, filePathCase) == 0)
                continue;
            copySubFolder(source.absoluteFilePath(name), target.absoluteFilePath(name), location);
            if (m_report.stopped)
                break;
        }
        m_foldersOnTheWayDown.removeLast();
    }

    bool leadsBackUp(const QString &location) const
    {
        for (const QString &folder : m_foldersOnTheWayDown) {
            if (QString::compare(location, folder, filePathCase) == 0)
                return true;
        }
        return false;
    }

    void copyFile(const QString &sourcePath, const QString &targetPath)
    {
        // Removing without asking first saves a look-up per file; when there
        // is nothing to remove the call simply fails.
        if (m_overwrite)
            QFile::remove(targetPath);
        const FileCopyResult result = copyFileNoReplace(sourcePath, targetPath);
        const bool copied = result == FileCopyResult::Copied;
        if (copied) {
            ++m_report.filesCopied;
        } else {
            ++m_report.filesFailed;
            // Without overwrite an existing target is kept on purpose; with
            // it, a target still there is one that could not be replaced.
            if (result == FileCopyResult::Failed || m_overwrite)
                m_report.failures.append(belowSource(sourcePath));
        }
        m_log.appendLine(QStringLiteral("copy %1 %2").arg(sourcePath, QString::number(copied ? 1 : 0)));
    }

    const QStringList &m_patterns;
    const bool m_overwrite;
    LogSink &m_log;
    const std::function<void()> &m_atEachFolder;
    const std::function<bool()> &m_stopRequested;
    CopyReport m_report;
    QString m_sourceRoot;
    QString m_targetRoot;
    // Real locations of the folders being copied, from the top down to the
    // current one: a link back to one of them would copy without end.
    QStringList m_foldersOnTheWayDown;
};

} // namespace

CopyReport copyDirectoryTree(const QString &sourceDir, const QString &targetDir,
                             const QStringList &patterns, bool overwrite, LogSink &log,
                             const std::function<void()> &atEachFolder,
                             const std::function<bool()> &stopRequested)
{
    return TreeCopy(patterns, overwrite, log, atEachFolder, stopRequested).copyTop(sourceDir, targetDir);
}
