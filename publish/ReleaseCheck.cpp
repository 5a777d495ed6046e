/*
 * Decides whether a staging folder's output may be uploaded, by holding a walk of it against the
 * release record and then its repository against Updates.xml. Check::run takes the record, the
 * walk, the comparison and the repository in that order, and the first to fail ends the check. The
 * steps share m_result: outputMatches fills in the sizes and SHA-256 values, and the repository
 * step looks its archives up there and adds their SHA-1, so it depends on the comparison having
 * succeeded.
 */
#include "publish/ReleaseCheck.h"

#include "fsutil/FilePaths.h"
#include "fsutil/TreeWalk.h"
#include "packaging/ReleaseRecord.h"
#include "packaging/StagingLayout.h"
#include "publish/RepositoryIndex.h"
#include "tools/LogSink.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Every file below output with its size, walked as the record walked it.
class SizeCollector : public TreeVisitor
{
public:
    explicit SizeCollector(const std::function<bool()> &stopRequested)
        : m_stopRequested(stopRequested)
    {
    }

    void file(const QString &relativePath, const QFileInfo &entry) override
    {
        // The list keeps the order of the walk, which the hash does not, so the lines about
        // differences come out in that order.
        paths.append(relativePath);
        sizes.insert(relativePath, entry.size());
    }
    bool enterFolder(const QString &) override { return true; }
    void unreadableFolder(const QString &relativePath, const QString &) override
    {
        // Kept instead of ending the walk, so that outputMatches can count the folder as a
        // difference along with the others.
        unreadable.append(relativePath);
    }
    // An empty function counts as "never stop"; calling it untested would throw.
    bool stopRequested() override { return m_stopRequested && m_stopRequested(); }

    QStringList paths;
    QHash<QString, qint64> sizes;
    QStringList unreadable;

private:
    // A reference, so the caller's function has to outlive this object.
    const std::function<bool()> &m_stopRequested;
};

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
        SizeCollector listing(m_stopRequested);
        walkTree(m_layout.output, {}, listing);
        // A stopped walk may have listed only part of output, and comparing that would report the
        // rest as missing, so this comes before outputMatches.
        if (listing.stopRequested()) {
            m_result.verdict = ReleaseCheck::Verdict::Stopped;
            return m_result;
        }
        if (!outputMatches(*reading.record.files, listing))
            return m_result;
        if (!repositoryIsWhole())
            return m_result;
        // The fallback applies both when output has no Updates.xml and when its index gives no
        // version for the product.
        m_result.version = m_productVersion.isEmpty() ? reading.record.versionString : m_productVersion;
        m_result.verdict = ReleaseCheck::Verdict::Passed;
        return m_result;
    }

private:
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
    bool outputMatches(const QVector<RecordedFile> &recorded, const SizeCollector &listing)
    {
        // The pointers lead into recorded, which must stay unchanged while the map is in use. If a
        // path is recorded twice, the later entry wins.
        QHash<QString, const RecordedFile *> byPath;
        for (const RecordedFile &file : recorded)
            byPath.insert(file.path, &file);
        // With a (10 bytes), b (20) and c (5) recorded, and a (10), b (21) and d (1) found, b is
        // changed, d is added and c is missing: three differences.
        int differences = 0;
        QSet<QString> present;
        for (const QString &path : listing.paths) {
            present.insert(path);
            const RecordedFile *const expected = byPath.value(path);
            if (!expected) {
                m_log.appendLine(QStringLiteral("打包完成后新增：%1").arg(outputPath(path)));
                ++differences;
            } else if (expected->size != listing.sizes.value(path)) {
                m_log.appendLine(QStringLiteral("打包完成后被改动：%1").arg(outputPath(path)));
                ++differences;
            } else {
                // The SHA-1 starts out empty; problemWith fills it in for archives that the index
                // names.
                m_result.expected.insert(path, {expected->sha256, QByteArray()});
                m_result.sizes.insert(path, expected->size);
            }
        }
        for (const QString &path : listing.unreadable) {
            // Only the folder's own path is marked present. Recorded files below it that the walk
            // could not list are reported as missing too, each adding to the count.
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
    // worse than no upload at all. What can be told without reading the
    // archives is told here; their SHA-1 is taken as they are written.
    bool repositoryIsWhole()
    {
        const QString updatesBelowOutput = m_repositoryBelowOutput + QStringLiteral("/Updates.xml");
        // The sizes are complete here, since outputMatches found no difference. Output without an
        // Updates.xml passes, and m_productVersion stays empty.
        if (!m_result.sizes.contains(updatesBelowOutput))
            return true;
        const QString updatesPath = outputPath(updatesBelowOutput);
        const std::optional<RepositoryIndex> index = readRepositoryIndexAt(updatesPath);
        if (!index) {
            m_log.appendLine(QStringLiteral("上传失败：在线仓库的 Updates.xml 无法读取：%1").arg(updatesPath));
            return false;
        }
        m_productVersion = index->componentVersions.value(QStringLiteral("Starlingcraft"));
        // The loop goes on after a problem, so that one check names every archive at fault.
        bool whole = true;
        for (const IndexedArchive &archive : index->archives) {
            // Index paths start at the repository and the keys of m_result at output: with the
            // repository at "repository", "a/b.7z" becomes "repository/a/b.7z".
            const QString path = m_repositoryBelowOutput + QLatin1Char('/') + archive.path;
            const std::optional<ArchiveProblem> problem = problemWith(archive, path);
            if (!problem)
                continue;
            m_log.appendLine(QStringLiteral("上传失败：在线仓库中的 %1 与 Updates.xml 不符：%2")
                                 .arg(outputPath(path), archiveProblemText(*problem)));
            whole = false;
        }
        return whole;
    }

    // Returns nothing for an archive in order, and as a side effect records the SHA-1 the upload
    // has to meet.
    std::optional<ArchiveProblem> problemWith(const IndexedArchive &archive, const QString &path)
    {
        if (!m_result.sizes.contains(path))
            return ArchiveProblem::Missing;
        // What a tool stopped while compressing leaves behind; no archive
        // of the framework is ever empty.
        if (m_result.sizes.value(path) == 0)
            return ArchiveProblem::Empty;
        // The entry already exists, because outputMatches fills sizes and expected together; the
        // Missing test above keeps operator[] from adding a blank one.
        ExpectedContent &expected = m_result.expected[path];
        expected.sha1 = archive.statedSha1;
        if (!archive.checksumFileBeside)
            return std::nullopt;
        const QString checksumPath = path + QStringLiteral(".sha1");
        if (!m_result.sizes.contains(checksumPath))
            return ArchiveProblem::NoChecksumFile;
        const QByteArray stated = sha1StatedAt(outputPath(checksumPath));
        if (stated.isEmpty())
            return ArchiveProblem::UnlikeChecksumFile;
        // An index that states no SHA-1 cannot disagree, and then the checksum file's value alone
        // is used.
        if (!expected.sha1.isEmpty() && expected.sha1 != stated)
            return ArchiveProblem::UnlikeIndex;
        expected.sha1 = stated;
        return std::nullopt;
    }

    const StagingLayout &m_layout;
    LogSink &m_log;
    const std::function<bool()> &m_stopRequested;
    const QString m_repositoryBelowOutput;
    // Its verdict starts as Refused, so an early return that sets none refuses the release.
    // Results accumulate here, so a Check serves for one run.
    ReleaseCheck m_result;
    QString m_productVersion;
};

} // namespace

ReleaseCheck checkReleaseBeforeUpload(const StagingLayout &layout, LogSink &log,
                                      const std::function<bool()> &stopRequested)
{
    return Check(layout, log, stopRequested).run();
}
