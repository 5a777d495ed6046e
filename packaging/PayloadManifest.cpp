/*
 * Turns a packages folder into a manifest of sizes and SHA-256 digests in two steps: listPayload
 * notes the paths and sizes, then recordPayloadManifest reads the listed files and replaces those
 * sizes with what it read. Both keep a package's compressed files apart from its ready archives.
 * The text functions are separate from this path: they carry one list of files to lines and back.
 */
#include "packaging/PayloadManifest.h"

#include "fsutil/FilePaths.h"
#include "fsutil/FileDigests.h"
#include "packaging/PayloadParts.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

// The pointer goes into the packages vector, so it holds only until that vector is changed or
// destroyed.
const PackageManifest *PayloadManifest::package(const QString &name) const
{
    for (const PackageManifest &each : packages) {
        if (each.package == name)
            return &each;
    }
    return nullptr;
}

qint64 PayloadManifest::fileCount() const
{
    qint64 count = 0;
    for (const PackageManifest &each : packages)
        count += each.files.size() + each.readyArchives.size();
    return count;
}

QByteArray manifestFilesText(const QVector<ManifestFile> &files)
{
    QByteArray text;
    for (const ManifestFile &file : files)
        text += file.sha256 + ' ' + QByteArray::number(file.size) + ' ' + file.path.toUtf8() + '\n';
    return text;
}

// Empty text is a valid, empty list; one malformed line refuses the whole text.
std::optional<QVector<ManifestFile>> manifestFilesFromText(const QByteArray &text)
{
    // Each written line ends in a newline, so text cut off inside a line is refused here instead
    // of yielding a shortened path.
    if (!text.isEmpty() && !text.endsWith('\n'))
        return std::nullopt;
    QVector<ManifestFile> files;
    for (const QByteArray &line : text.split('\n')) {
        // The split leaves an empty piece after the last newline.
        if (line.isEmpty())
            continue;
        const int afterDigest = line.indexOf(' ');
        const int afterSize = line.indexOf(' ', afterDigest + 1);
        // Only the first two spaces separate, so a path may hold spaces itself. With the size 12,
        // the spaces stand at 64 and 67, the size is the two characters from 65 and the path
        // starts at 68. Of the digest only the length is checked. A missing first space gives -1,
        // which fails the same test.
        if (afterDigest != 64 || afterSize < 0 || afterSize + 1 == line.size())
            return std::nullopt;
        ManifestFile file;
        file.sha256 = line.left(afterDigest);
        bool number = false;
        file.size = line.mid(afterDigest + 1, afterSize - afterDigest - 1).toLongLong(&number);
        if (!number || file.size < 0)
            return std::nullopt;
        file.path = QString::fromUtf8(line.mid(afterSize + 1));
        files.append(file);
    }
    return files;
}

qint64 PayloadListing::bytes() const
{
    qint64 bytes = 0;
    for (const Package &package : packages) {
        for (const ManifestFile &file : package.files)
            bytes += file.size;
        for (const ManifestFile &archive : package.readyArchives)
            bytes += archive.size;
    }
    return bytes;
}

PayloadListing listPayload(const QString &packagesFolder)
{
    PayloadListing listing;
    const QStringList names = QDir(packagesFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        PayloadListing::Package package{name, joinPath(joinPath(packagesFolder, name), QStringLiteral("data")), {}, {}};
        // What the framework compresses is the archiving's own rule; what it
        // takes as it is, is what is left of the top that it lists.
        const PayloadContents contents = payloadContents(package.data);
        // Top-level files that payloadContents did not hand over for compression are the ready
        // archives, so their naming rule is not repeated here.
        QSet<QString> compressed;
        for (const WeighedFile &file : contents.files) {
            package.files.append({file.path, file.bytes, {}});
            compressed.insert(file.path);
        }
        const QFileInfoList top = QDir(package.data).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : top) {
            if (!compressed.contains(entry.fileName()) && !isLink(entry))
                package.readyArchives.append({entry.fileName(), entry.size(), {}});
        }
        listing.packages.append(package);
    }
    return listing;
}

ManifestRecording recordPayloadManifest(const PayloadListing &listing, int threads,
                                        const std::function<bool()> &stopRequested,
                                        const std::function<void(qint64)> &bytesDone)
{
    // This flat list must be built in the same order as the manifest below: digests are matched to
    // files by position alone. Two files and one archive in the first package take 0, 1 and 2, and
    // the next package starts at 3.
    QStringList paths;
    for (const PayloadListing::Package &package : listing.packages) {
        for (const ManifestFile &file : package.files)
            paths.append(joinPath(package.data, file.path));
        for (const ManifestFile &archive : package.readyArchives)
            paths.append(joinPath(package.data, archive.path));
    }
    const QVector<FileDigest> digests = digestFiles(paths, threads, stopRequested, {}, bytesDone).digests;

    ManifestRecording recording;
    int index = 0;
    // Stopped and unreadable files still get an entry, so the manifest is complete only when
    // stopped is false and unreadable is empty.
    const auto take = [&](const ManifestFile &listed) {
        const FileDigest &digest = digests.at(index);
        const QString path = paths.at(index++);
        if (digest.result == FileDigest::Result::Stopped)
            recording.stopped = true;
        else if (digest.result == FileDigest::Result::Unreadable)
            recording.unreadable.append(path);
        // The size read through is the one the archives must give back, not
        // the one listed a moment before.
        return ManifestFile{listed.path, digest.size, digest.sha256};
    };
    for (const PayloadListing::Package &package : listing.packages) {
        PackageManifest manifest{package.name, {}, {}};
        for (const ManifestFile &file : package.files)
            manifest.files.append(take(file));
        for (const ManifestFile &archive : package.readyArchives)
            manifest.readyArchives.append(take(archive));
        recording.manifest.packages.append(manifest);
    }
    return recording;
}
