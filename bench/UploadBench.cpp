#include "UploadBench.h"

#include "LocalShareStandIns.h"

#include "Measure.h"
#include "ResultTable.h"
#include "Waiting.h"
#include "fsutil/FileDigest.h"
#include "packaging/ReleaseRecord.h"
#include "packaging/StagingLayout.h"
#include "publish/CredentialStore.h"
#include "publish/ReleaseUpload.h"
#include "publish/ShareConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Bytes that neither compress nor form sparse files, written in pieces.
bool writeFilled(const QString &path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray piece(8 * 1024 * 1024, '\0');
    // The i / 61 term shifts the letters by one every 61 bytes: position 61 holds 'm', where i * 7
    // alone would give 'l'.
    for (int i = 0; i < piece.size(); ++i)
        piece[i] = static_cast<char>('a' + (i * 7 + i / 61) % 26);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A file of 20 MiB is written as pieces of 8, 8 and 4 MiB, so memory use stays at one piece
    // whatever the size.
    for (qint64 left = bytes; left > 0;) {
        const qint64 now = std::min<qint64>(left, piece.size());
        if (file.write(piece.constData(), now) != now)
            return false;
        left -= now;
    }
    return true;
}

bool writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as failure. The file closes on return, so a digest taken afterwards
    // reads all of it.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QString mib(qint64 bytes)
{
    // Whole MiB only: the division drops any remainder.
    return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
}

} // namespace

UploadBench::UploadBench(const QString &workFolder, const BenchSizes &sizes, ResultTable &table)
    : m_workFolder(workFolder)
    , m_sizes(sizes)
    , m_table(table)
{
}

// Half of it an offline installer, half the product's data archive in the
// online repository, as a release output is.
bool UploadBench::writeOutput(const QString &staging) const
{
    const StagingLayout layout(staging);
    const qint64 half = m_sizes.uploadOutputBytes / 2;
    const QString archive = layout.repository + QStringLiteral("/Starlingcraft/V1.5.9content.7z");
    const QString meta = layout.repository + QStringLiteral("/Starlingcraft/V1.5.9meta.7z");
    const QString combined = layout.repository + QStringLiteral("/2024-05-17-1200_meta.7z");
    // The online installer and the two metadata archives come on top of the two halves, so the
    // output is slightly larger than uploadOutputBytes. The chain stops at the first write that
    // fails.
    if (!writeFilled(layout.output + QStringLiteral("/offline_installer_V1.5.9"), half)
        || !writeFilled(layout.output + QStringLiteral("/online_installer_V1.5.9"), 4 * 1024 * 1024)
        || !writeFilled(archive, half) || !writeFilled(meta, 4096) || !writeFilled(combined, 8192))
        return false;
    // Digests are taken only now because the archives must be complete on disk first.
    const QByteArray archiveSha1 = digestFile(archive, {}, true).sha1;
    // The SHA1 inside PackageUpdate belongs to the package's own metadata archive, the outer one
    // to the combined archive named in MetadataName. The content archive's digest goes into a
    // .sha1 file beside it instead.
    const QByteArray updates = "<Updates>\n <ApplicationName>{AnyApplication}</ApplicationName>\n"
                               " <ApplicationVersion>1.0.0</ApplicationVersion>\n <Checksum>true</Checksum>\n"
                               " <PackageUpdate>\n  <Name>Starlingcraft</Name>\n  <Version>V1.5.9</Version>\n"
                               "  <DownloadableArchives>content.7z</DownloadableArchives>\n  <SHA1>"
        + digestFile(meta, {}, true).sha1 + "</SHA1>\n </PackageUpdate>\n <SHA1>" + digestFile(combined, {}, true).sha1
        + "</SHA1>\n <MetadataName>2024-05-17-1200_meta.7z</MetadataName>\n</Updates>\n";
    if (!writeText(archive + QStringLiteral(".sha1"), archiveSha1) || !writeText(layout.repository + QStringLiteral("/Updates.xml"), updates))
        return false;
    ReleaseRecord record;
    record.ending = RunEnding::Completed;
    record.versionString = QStringLiteral("V1.5.9");
    // The listing hashes the output folder as it stands, so the record has to come after the last
    // file written there.
    record.files = recordedFiles(listFolderWithDigests(layout.output));
    return writeReleaseRecord(layout.record, record);
}

double UploadBench::upload(const QString &staging, const QString &host)
{
    NoShareConnection connection;
    NoCredentials credentials;
    // On Linux "//" + an absolute path names that path.
    const QString server = QDir::cleanPath(QFileInfo(host).absoluteFilePath());
    // The clock starts before the job is constructed, so its setup counts as part of the upload.
    const Stopwatch stopwatch;
    UploadJob job(staging, ReleaseShare{server, QStringLiteral("publish/server"), QString()}, connection, credentials);
    bool ended = false;
    UploadOutcome outcome = UploadOutcome::Incomplete;
    QObject::connect(&job, &UploadJob::finished, [&](UploadOutcome result) {
        outcome = result;
        ended = true;
    });
    job.start();
    runEventsUntil([&ended] { return ended; });
    // Inside the timed span, as the sync in the cp command is.
    runCommand(QStringLiteral("sync"), {});
    const double ms = stopwatch.elapsedMs();
    if (outcome != UploadOutcome::Uploaded)
        m_table.addProblem(QStringLiteral("the upload of the benchmark's output did not complete"));
    return ms;
}

void UploadBench::run()
{
    const QString staging = m_workFolder + QStringLiteral("/upload-staging");
    const QString host = m_workFolder + QStringLiteral("/upload-host");
    const QString copied = m_workFolder + QStringLiteral("/upload-cp");
    const QString description = mib(m_sizes.uploadOutputBytes);
    QTextStream(stderr) << "bench: upload of an output of " << description << '\n';
    if (!writeOutput(staging)) {
        m_table.addProblem(QStringLiteral("the upload's output could not be written"));
        return;
    }
    const QString output = StagingLayout(staging).output;
    const QVector<double> medians = measureInTurn(
        m_sizes.slowRepetitions,
        [&] {
            // The cp target has to be absent: cp -r into an existing folder would nest the copy
            // inside it. The closing sync keeps the cost of this clearing out of the next figure.
            QDir(host).removeRecursively();
            QDir(copied).removeRecursively();
            QDir().mkpath(host + QStringLiteral("/download"));
            runCommand(QStringLiteral("sync"), {});
        },
        {[&] { return upload(staging, host); },
         [&] {
             // Because of the &&, sync runs only when the copy succeeded.
             return timeCommandMs(QStringLiteral("sh"),
                                  {QStringLiteral("-c"), QStringLiteral("cp -r \"$0\" \"$1\" && sync"), output, copied});
         }});
    QDir(host).removeRecursively();
    QDir(copied).removeRecursively();
    QDir(staging).removeRecursively();
    const auto ms = [](double value) { return Figure{value, QStringLiteral("ms")}; };
    // An upload may take up to one and a half times as long as the copy: 1200 ms against 1000 ms
    // is a ratio of 1.2, within the limit.
    m_table.addComparison(QStringLiteral("upload of a %1 output, checks and reading back included, + sync").arg(description),
                          ms(medians[0]), QStringLiteral("cp -r + sync"), ms(medians[1]), 1.5);
}
