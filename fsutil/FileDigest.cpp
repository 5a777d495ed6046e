#include "fsutil/FileDigest.h"

#include "fsutil/DigestHex.h"
#include "fsutil/ShaHash.h"

#include <QFile>

namespace {

// Large enough that asking between pieces costs nothing, small enough that
// a stop is seen within a fraction of a second on a slow share.
constexpr qint64 pieceSize = 4 * 1024 * 1024;

} // namespace

FileDigest digestFile(const QString &path, const std::function<bool()> &stopRequested, bool alsoSha1)
{
    FileDigest digest;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return digest;
    Sha256 sha256;
    Sha1 sha1;
    QByteArray piece(static_cast<int>(pieceSize), Qt::Uninitialized);
    for (;;) {
        if (stopRequested && stopRequested()) {
            digest.result = FileDigest::Result::Stopped;
            return digest;
        }
        const qint64 got = file.read(piece.data(), pieceSize);
        if (got < 0)
            return digest;
        if (got == 0)
            break;
        sha256.add(piece.constData(), static_cast<std::size_t>(got));
        if (alsoSha1)
            sha1.add(piece.constData(), static_cast<std::size_t>(got));
        digest.size += got;
    }
    digest.result = FileDigest::Result::Read;
    digest.sha256 = hexOf(sha256.finish());
    if (alsoSha1)
        digest.sha1 = hexOf(sha1.finish());
    return digest;
}
