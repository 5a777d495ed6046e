#include "fsutil/HashingCopy.h"

#include "fsutil/Sha256.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

// Large enough that asking between pieces costs nothing, small enough that
// a stop is seen within a fraction of a second on a slow share.
constexpr qint64 pieceSize = 4 * 1024 * 1024;

HashedCopy ended(QFile &target, HashedCopy::Result result)
{
    target.close();
    target.remove();
    HashedCopy copy;
    copy.result = result;
    return copy;
}

} // namespace

HashedCopy copyFileHashing(const QString &sourcePath, const QString &targetPath,
                           const std::function<bool()> &stopRequested,
                           const std::function<void(qint64)> &bytesWritten, bool alsoSha1)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return HashedCopy();
    QFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return HashedCopy();

    Sha256 sha256;
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    QByteArray piece(static_cast<int>(pieceSize), Qt::Uninitialized);
    HashedCopy copy;
    for (;;) {
        if (copy.size > 0 && stopRequested && stopRequested())
            return ended(target, HashedCopy::Result::Stopped);
        const qint64 got = source.read(piece.data(), pieceSize);
        if (got < 0)
            return ended(target, HashedCopy::Result::Failed);
        if (got == 0)
            break;
        sha256.add(piece.constData(), static_cast<std::size_t>(got));
        if (alsoSha1)
            sha1.addData(piece.constData(), static_cast<int>(got));
        if (target.write(piece.constData(), got) != got)
            return ended(target, HashedCopy::Result::Failed);
        copy.size += got;
        if (bytesWritten)
            bytesWritten(got);
    }
    // The share may report a failed write only when the file is closed.
    target.close();
    if (target.error() != QFileDevice::NoError)
        return ended(target, HashedCopy::Result::Failed);
    copy.result = HashedCopy::Result::Copied;
    const Sha256::Digest sum = sha256.finish();
    copy.sha256 = QByteArray(reinterpret_cast<const char *>(sum.data()), int(sum.size())).toHex();
    if (alsoSha1)
        copy.sha1 = sha1.result().toHex();
    return copy;
}
