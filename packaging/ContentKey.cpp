/*
 * Boils file contents and archive settings down to SHA-256 keys, by hashing lines of text in a
 * fixed order. The files are read once into identities; the content key is computed from those
 * without touching the disk, and the archive key takes the content key in as one of its lines. Any
 * change to the wording or order of the lines changes the keys, so whatever was kept under the
 * earlier ones is no longer found.
 */
#include "packaging/ContentKey.h"

#include "fsutil/DigestHex.h"
#include "fsutil/FileDigest.h"
#include "fsutil/FilePaths.h"
#include "fsutil/ShaHash.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The line end marks where one value stops: without it "ab", "c" and "a", "bc" would hash alike.
void addLine(Sha256 &hash, const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    hash.add(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

std::optional<FileIdentities> identifyFiles(const QString &folder, const QStringList &relativePaths,
                                            const std::function<bool()> &stopRequested)
{
    FileIdentities identities;
    identities.reserve(relativePaths.size());
    for (const QString &path : relativePaths) {
        const QString absolute = joinPath(folder, path);
        const QFileInfo info(absolute);
        if (isLink(info)) {
            identities.insert(path, {0, QByteArray(), info.symLinkTarget()});
            continue;
        }
        // A stop and an unreadable file both come back as something other than Read, so a caller
        // that must tell them apart has to ask for the stop itself.
        const FileDigest digest = digestFile(absolute, stopRequested);
        if (digest.result != FileDigest::Result::Read)
            return std::nullopt;
        identities.insert(path, {digest.size, digest.sha256, QString()});
    }
    return identities;
}

QByteArray contentKey(const QStringList &files, const QStringList &emptyFolders, const FileIdentities &identities)
{
    // Sorted byte-wise, the same on every system and in every locale.
    QStringList sortedFiles = files;
    // The caller's order leaves no trace: "b", "a" and "a", "b" give the same key.
    std::sort(sortedFiles.begin(), sortedFiles.end());
    QStringList sortedFolders = emptyFolders;
    std::sort(sortedFolders.begin(), sortedFolders.end());
    Sha256 hash;
    // Tabs and line ends cannot be in a path on Windows, so no two
    // listings read alike.
    for (const QString &file : sortedFiles) {
        // A path without an identity is not noticed here: value() hands back a default one, which
        // is hashed as a file of size 0 with no digest.
        const FileIdentity identity = identities.value(file);
        if (!identity.linkTarget.isEmpty())
            addLine(hash, QStringLiteral("link\t%1\t%2").arg(file, identity.linkTarget));
        else
            addLine(hash, QStringLiteral("file\t%1\t%2\t%3")
                              .arg(file, QString::number(identity.size), QString::fromLatin1(identity.sha256)));
    }
    // The leading word keeps an empty folder apart from a file or link of the same path.
    for (const QString &folder : sortedFolders)
        addLine(hash, QStringLiteral("folder\t%1").arg(folder));
    return hexOf(hash.finish());
}

QByteArray archiveKey(const QByteArray &contentKey, int level, const QByteArray &archiverIdentity)
{
    Sha256 hash;
    // Changing this line gives every archive a new key, even where content, level and archiver
    // stay the same.
    addLine(hash, QStringLiteral("archive 1"));
    addLine(hash, QString::fromLatin1(contentKey));
    addLine(hash, QStringLiteral("level\t%1").arg(level));
    addLine(hash, QStringLiteral("archiver\t%1").arg(QString::fromLatin1(archiverIdentity)));
    return hexOf(hash.finish());
}

QByteArray archiverIdentity(const QString &archiver)
{
    const FileDigest digest = digestFile(archiver);
    // archiveKey hashes an empty identity like any other, so the caller has to check for it first.
    return digest.result == FileDigest::Result::Read ? digest.sha256 : QByteArray();
}
