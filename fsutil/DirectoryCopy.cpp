#include "fsutil/DirectoryCopy.h"

#include "fsutil/FileCopy.h"
#include "tools/LogSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

class TreeCopy
{
public:
    TreeCopy(const QStringList &patterns, bool overwrite, LogSink &log,
             const std::function<void()> &atEachFolder)
        : m_patterns(patterns), m_overwrite(overwrite), m_log(log), m_atEachFolder(atEachFolder)
    {
    }

    CopyReport copyTop(const QString &sourceDir, const QString &targetDir)
    {
        copyFolder(sourceDir, targetDir, true);
        return m_report;
    }

private:
    void copyFolder(const QString &sourceDir, const QString &targetDir, bool top)
    {
        if (m_atEachFolder)
            m_atEachFolder();

        const QDir source(sourceDir);
        if (!QFileInfo(sourceDir).isDir())
            return;
        if (top)
            m_report.sourceFound = true;

        if (!QFileInfo(targetDir).isDir() && !QDir().mkpath(targetDir)) {
            if (!top)
                ++m_report.foldersSkipped;
            return;
        }
        if (top) {
            m_report.targetReady = true;
            m_targetRoot = QFileInfo(targetDir).canonicalFilePath();
        }

        // Folders on the way down, by their real location: a link back into
        // one of them would otherwise recurse without end.
        const QString canonicalSource = QFileInfo(sourceDir).canonicalFilePath();
        m_ancestors.insert(canonicalSource);

        const QDir target(targetDir);
        const QStringList files = source.entryList(m_patterns, QDir::Files);
        for (const QString &name : files)
            copyFile(source.absoluteFilePath(name), target.absoluteFilePath(name));

        const QStringList folders = source.entryList(QDir::AllDirs | QDir::NoDotAndDotDot);
        for (const QString &name : folders) {
            const QString sourceChild = source.absoluteFilePath(name);
            const QString canonicalChild = QFileInfo(sourceChild).canonicalFilePath();
            if (m_ancestors.contains(canonicalChild) || canonicalChild == m_targetRoot)
                continue;
            copyFolder(sourceChild, target.absoluteFilePath(name), false);
        }

        m_ancestors.remove(canonicalSource);
    }

    void copyFile(const QString &sourcePath, const QString &targetPath)
    {
        if (m_overwrite && QFileInfo::exists(targetPath))
            QFile::remove(targetPath);
        const bool copied = copyFileNoReplace(sourcePath, targetPath);
        copied ? ++m_report.filesCopied : ++m_report.filesFailed;
        m_log.appendLine(QStringLiteral("copy %1 %2").arg(sourcePath, QString::number(copied ? 1 : 0)));
    }

    const QStringList &m_patterns;
    const bool m_overwrite;
    LogSink &m_log;
    const std::function<void()> &m_atEachFolder;
    CopyReport m_report;
    QString m_targetRoot;
    QSet<QString> m_ancestors;
};

} // namespace

CopyReport copyDirectoryTree(const QString &sourceDir, const QString &targetDir,
                             const QStringList &patterns, bool overwrite, LogSink &log,
                             const std::function<void()> &atEachFolder)
{
    return TreeCopy(patterns, overwrite, log, atEachFolder).copyTop(sourceDir, targetDir);
}
