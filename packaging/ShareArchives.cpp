/*
 * Reads released archives from a repository folder laid out as one subfolder per package. The key
 * file, the archives and their ".sha1" companions are all found by joining paths onto that folder.
 * A fetch trusts no copy until its digest equals the stated one, and it needs that statement
 * before it starts.
 */
#include "packaging/ShareArchives.h"

#include "fsutil/DigestHex.h"
#include "fsutil/FilePaths.h"
#include "fsutil/ShaHash.h"
#include "publish/RepositoryIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 pieceSize = 4 * 1024 * 1024;

} // namespace

ShareArchives::ShareArchives(const QString &repositoryFolder)
    : m_folder(repositoryFolder)
{
}

bool ShareArchives::isReadable() const
{
    return isConfigured() && QDir(m_folder).isReadable() && QFileInfo(m_folder).isDir();
}

std::optional<ComponentKey> ShareArchives::componentKey(const QString &package) const
{
    if (!isConfigured())
        return std::nullopt;
    return readComponentKey(joinPath(joinPath(m_folder, package), componentKeyFileName()));
}

QString ShareArchives::archivePath(const QString &package, const QString &version, const QString &archive) const
{
    // The framework's name in the repository: the version, then the name
    // the archive had in the data folder.
    return joinPath(joinPath(m_folder, package), version + archive);
}

QByteArray ShareArchives::statedSha1(const QString &package, const QString &version, const QString &archive) const
{
    return sha1StatedAt(archivePath(package, version, archive) + QStringLiteral(".sha1"));
}

bool ShareArchives::fetch(const QString &package, const QString &version, const QString &archive,
                          const QString &target) const
{
    // Asked first, so that an archive without a stated digest never creates a target.
    const QByteArray stated = statedSha1(package, version, archive);
    if (stated.isEmpty())
        return false;
    QFile in(archivePath(package, version, archive));
    QFile out(target);
    // The source is opened first, so a missing archive creates no target; NewOnly makes an
    // existing target fail here, untouched.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    Sha1 sha1;
    QByteArray piece(static_cast<int>(pieceSize), Qt::Uninitialized);
    bool written = true;
    for (;;) {
        const qint64 got = in.read(piece.data(), pieceSize);
        if (got <= 0) {
            // Zero is the end of the file, a negative count a read error.
            written = got == 0;
            break;
        }
        if (out.write(piece.constData(), got) != got) {
            written = false;
            break;
        }
        sha1.add(piece.constData(), static_cast<std::size_t>(got));
    }
    // Buffered bytes can still fail to reach the disk, so the flush counts as part of writing.
    written = written && out.flush();
    // Closed before the removal below, since Windows does not delete a file that is open this way.
    out.close();
    if (!written || hexOf(sha1.finish()) != stated) {
        QFile::remove(target);
        return false;
    }
    return true;
}
