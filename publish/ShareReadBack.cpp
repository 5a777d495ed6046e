/*
 * Checks a repository against its own Updates.xml. The index is read first, then the archives it
 * names go one by one through a single Reading, which answers with a problem or with nothing. A
 * problem is logged and the loop goes on, so one pass names the bad archives together, while a
 * stop ends it at once. The stop travels as a flag on Reading, beside the answer and not in it.
 */
#include "publish/ShareReadBack.h"

#include "fsutil/FileDigest.h"
#include "fsutil/FilePaths.h"
#include "publish/RepositoryIndex.h"
#include "tools/LogSink.h"

#include <QFileInfo>

#include <optional>

namespace {

class Reading
{
public:
    Reading(const QString &folder, const QHash<QString, qint64> &uploadedSizes, bool readArchivesInFull,
            const std::function<bool()> &stopRequested)
        : m_folder(folder)
        , m_uploadedSizes(uploadedSizes)
        , m_readArchivesInFull(readArchivesInFull)
        , m_stopRequested(stopRequested)
    {
    }

    bool stopped = false;

    std::optional<ArchiveProblem> problemWith(const IndexedArchive &archive)
    {
        const QString path = joinPath(m_folder, archive.path);
        const QFileInfo file(path);
        if (!file.isFile())
            return ArchiveProblem::Missing;
        if (archive.checksumFileBeside) {
            const QByteArray stated = sha1StatedAt(path + QStringLiteral(".sha1"));
            if (stated.isEmpty())
                return ArchiveProblem::NoChecksumFile;
            // A path the upload did not record is not judged by size. Without contains(), value()
            // would give 0 for it and any archive with content would look wrong.
            if (m_uploadedSizes.contains(archive.path) && m_uploadedSizes.value(archive.path) != file.size())
                return ArchiveProblem::SizeUnlikeUploaded;
            if (!m_readArchivesInFull)
                return std::nullopt;
            // A read that was stopped can come out here as UnlikeChecksumFile; the caller drops
            // that answer because stopped is set.
            return sha1Of(path) == stated ? std::nullopt : std::make_optional(ArchiveProblem::UnlikeChecksumFile);
        }
        // Small enough to read every time, and nothing else checks them.
        if (archive.statedSha1.isEmpty() || sha1Of(path) == archive.statedSha1)
            return std::nullopt;
        return ArchiveProblem::UnlikeIndex;
    }

private:
    QByteArray sha1Of(const QString &path)
    {
        const FileDigest digest = digestFile(path, m_stopRequested, true);
        if (digest.result == FileDigest::Result::Stopped)
            stopped = true;
        return digest.sha1;
    }

    const QString m_folder;
    // Held by reference, like the stop function below, so a Reading must not outlive the arguments
    // it was built from.
    const QHash<QString, qint64> &m_uploadedSizes;
    const bool m_readArchivesInFull;
    const std::function<bool()> &m_stopRequested;
};

} // namespace

ReadBack readBackRepository(const QString &repositoryFolder, const QHash<QString, qint64> &uploadedSizes,
                            bool readArchivesInFull, LogSink &log, const std::function<bool()> &stopRequested)
{
    const QString updatesXmlPath = joinPath(repositoryFolder, QStringLiteral("Updates.xml"));
    const std::optional<RepositoryIndex> index = readRepositoryIndexAt(updatesXmlPath);
    if (!index) {
        log.appendLine(QStringLiteral("上传失败：发布服务器上的 Updates.xml 读回时无法读取：%1").arg(updatesXmlPath));
        return ReadBack::Damaged;
    }
    Reading reading(repositoryFolder, uploadedSizes, readArchivesInFull, stopRequested);
    ReadBack result = ReadBack::Whole;
    for (const IndexedArchive &archive : index->archives) {
        const std::optional<ArchiveProblem> problem = reading.problemWith(archive);
        // Asked before the problem is looked at: a digest cut short can look like a mismatch, and
        // would be logged as damage that nobody has proved.
        if (reading.stopped)
            return ReadBack::Stopped;
        if (!problem)
            continue;
        log.appendLine(QStringLiteral("上传失败：发布服务器上的 %1 读回时与 Updates.xml 不符：%2")
                           .arg(joinPath(repositoryFolder, archive.path), archiveProblemText(*problem)));
        // No return here: Damaged stays set, and later archives still get their own lines.
        result = ReadBack::Damaged;
    }
    return result;
}
