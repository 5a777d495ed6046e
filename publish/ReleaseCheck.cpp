#include "publish/ReleaseCheck.h"

#include "fsutil/FileDigest.h"
#include "fsutil/FilePaths.h"
#include "packaging/ReleaseRecord.h"
#include "packaging/StagingLayout.h"
#include "publish/RepositoryIndex.h"
#include "tools/LogSink.h"

#include <QDir>
#include <QSet>

namespace {

class Check
{
public:
    Check(const StagingLayout &layout, LogSink &log, const std::function<bool()> &stopRequested)
        : m_layout(layout)
        , m_log(log)
        , m_stopRequested(stopRequested)
        , m_repositoryBelowOutput(QDir(layout.output).relativeFilePath(layout.repository))
    {
    }

    ReleaseCheck run()
    {
        const RecordReading reading = readReleaseRecord(m_layout.record);
        if (!recordIsOfACompleteRun(reading))
            return m_result;
        // Only the repository's archives are checked by their SHA-1.
        const QString repositoryFiles = m_repositoryBelowOutput + QLatin1Char('/');
        const FolderListing listing = listFolderWithDigests(
            m_layout.output, m_stopRequested, [&](const QString &path) { return path.startsWith(repositoryFiles); });
        if (listing.stopped)
            return stopped();
        if (!outputMatches(*reading.record.files, listing))
            return m_result;
        if (!repositoryIsWhole())
            return m_result;
        m_result.verdict = ReleaseCheck::Verdict::Passed;
        return m_result;
    }

private:
    ReleaseCheck stopped()
    {
        m_result.verdict = ReleaseCheck::Verdict::Stopped;
        return m_result;
    }

    bool recordIsOfACompleteRun(const RecordReading &reading)
    {
        switch (reading.result) {
        case RecordReading::Result::Missing:
            m_log.appendLine(QStringLiteral("上传失败：没有发布记录 %1，output 不是一次完成的打包留下的；请重新打包")
                                 .arg(m_layout.record));
            return false;
        case RecordReading::Result::Unreadable:
            m_log.appendLine(QStringLiteral("上传失败：发布记录 %1 无法读取，请重新打包").arg(m_layout.record));
            return false;
        case RecordReading::Result::Read:
            break;
        }
        if (!reading.record.complete()) {
            const QString ending = reading.record.endingLine.isEmpty() ? QStringLiteral("-") : reading.record.endingLine;
            m_log.appendLine(QStringLiteral("上传失败：发布记录 %1 记下的打包没有完成（%2），请重新打包")
                                 .arg(m_layout.record, ending));
            return false;
        }
        return true;
    }

    QString outputPath(const QString &relativePath) const { return joinPath(m_layout.output, relativePath); }

    // Every difference gets its line, so that the operator sees at once
    // whether a file was touched by hand or a run was cut short.
    bool outputMatches(const QVector<RecordedFile> &recorded, const FolderListing &listing)
    {
        QHash<QString, const RecordedFile *> byPath;
        for (const RecordedFile &file : recorded)
            byPath.insert(file.path, &file);
        int differences = 0;
        QSet<QString> present;
        for (const ListedFile &file : listing.files) {
            present.insert(file.path);
            const RecordedFile *const expected = byPath.value(file.path);
            if (!expected) {
                m_log.appendLine(QStringLiteral("打包完成后新增：%1").arg(outputPath(file.path)));
                ++differences;
            } else if (expected->size != file.digest.size || expected->sha256 != file.digest.sha256) {
                m_log.appendLine(QStringLiteral("打包完成后被改动：%1").arg(outputPath(file.path)));
                ++differences;
            }
            m_result.sha256.insert(file.path, file.digest.sha256);
            m_read.insert(file.path, file.digest);
        }
        for (const QString &path : listing.unreadable) {
            present.insert(path);
            m_log.appendLine(QStringLiteral("无法读取：%1").arg(outputPath(path)));
            ++differences;
        }
        for (const RecordedFile &file : recorded) {
            if (!present.contains(file.path)) {
                m_log.appendLine(QStringLiteral("打包完成后缺少：%1").arg(outputPath(file.path)));
                ++differences;
            }
        }
        if (differences == 0)
            return true;
        m_log.appendLine(QStringLiteral("上传失败：output 中有 %1 个文件与发布记录 %2 不一致，请重新打包")
                             .arg(QString::number(differences), m_layout.record));
        return false;
    }

    // Customers' installers trust Updates.xml: an archive it names that is
    // missing, empty or other than stated breaks every update, which is
    // worse than no upload at all.
    bool repositoryIsWhole()
    {
        const QString updatesBelowOutput = m_repositoryBelowOutput + QStringLiteral("/Updates.xml");
        if (!m_read.contains(updatesBelowOutput))
            return true;
        const QString updatesPath = outputPath(updatesBelowOutput);
        const std::optional<RepositoryIndex> index = readRepositoryIndexAt(updatesPath);
        if (!index) {
            m_log.appendLine(QStringLiteral("上传失败：在线仓库的 Updates.xml 无法读取：%1").arg(updatesPath));
            return false;
        }
        bool whole = true;
        for (const IndexedArchive &archive : index->archives) {
            const QString reason = problemWith(archive);
            if (reason.isEmpty())
                continue;
            m_log.appendLine(QStringLiteral("上传失败：在线仓库中的 %1 与 Updates.xml 不符：%2")
                                 .arg(outputPath(m_repositoryBelowOutput + QLatin1Char('/') + archive.path), reason));
            whole = false;
        }
        return whole;
    }

    QString problemWith(const IndexedArchive &archive) const
    {
        const QString path = m_repositoryBelowOutput + QLatin1Char('/') + archive.path;
        if (!m_read.contains(path))
            return QStringLiteral("文件不存在");
        // What a tool stopped while compressing leaves behind; no archive
        // of the framework is ever empty.
        if (m_read.value(path).size == 0)
            return QStringLiteral("文件是空的");
        const QByteArray actual = m_read.value(path).sha1;
        if (!archive.statedSha1.isEmpty() && archive.statedSha1 != actual)
            return QStringLiteral("SHA-1 与 Updates.xml 中写的不同");
        if (!archive.checksumFileBeside)
            return QString();
        const QString checksumPath = path + QStringLiteral(".sha1");
        if (!m_read.contains(checksumPath))
            return QStringLiteral("旁边没有 .sha1 文件");
        if (sha1StatedAt(outputPath(checksumPath)) != actual)
            return QStringLiteral("SHA-1 与它的 .sha1 文件中写的不同");
        return QString();
    }

    const StagingLayout &m_layout;
    LogSink &m_log;
    const std::function<bool()> &m_stopRequested;
    const QString m_repositoryBelowOutput;
    ReleaseCheck m_result;
    QHash<QString, FileDigest> m_read;  // the files of output/ that could be read
};

} // namespace

ReleaseCheck checkReleaseBeforeUpload(const StagingLayout &layout, LogSink &log,
                                      const std::function<bool()> &stopRequested)
{
    return Check(layout, log, stopRequested).run();
}
